// Feeds stills to the camera file reader: with a first byte below 128 the rest is a whole JPEG;
// otherwise the rest is a maker note, wrapped in a camera still's EXIF block, so the fuzzer
// spends its time inside the maker-note reader.

#include <cstdint>

#include "FuzzFile.h"
#include "media/DvFileInfo.h"
#include "media/JpegBuilder.h"

namespace {

std::vector<uint8_t> seedMakerNote() {
    const jpegtest::Order le{false};
    return jpegtest::makerNote({
        {0x030C, 3, 1, 410},
        {0x030D, 10, 3, 0, jpegtest::rationals(le, {0, 16384, -16384, 16384, 0, 16384})},
        {0x030F, 3, 1, 4},
        {0x0310, 3, 1, 2},
        {0x0312, 10, 1, 0, jpegtest::rationals(le, {2, 1000})},
        {0x0317, 1, 1, 1},
    });
}

std::vector<uint8_t> prefixed(uint8_t mode, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out{mode};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const auto jpeg = jpegtest::tinyJpeg(16, 16, false);
    fuzzmedia::initialise(
        argc, argv,
        {{"still.bin", prefixed(0, jpegtest::withExif(jpeg, jpegtest::exifTiff("TAVEN ZELMAR QX848RT",
                                                                               seedMakerNote())))},
         {"progressive.bin", prefixed(0, jpegtest::tinyJpeg(16, 16, true))},
         {"note.bin", prefixed(200, seedMakerNote())}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 60000) {
        return 0;
    }
    static fuzzmedia::FuzzFile file("input.jpg");
    static const std::vector<uint8_t> frame = jpegtest::tinyJpeg(8, 8, false);
    std::vector<uint8_t> bytes;
    if (data[0] < 128) {
        bytes.assign(data + 1, data + size);
    } else {
        const std::vector<uint8_t> note(data + 1, data + size);
        bytes = jpegtest::withExif(frame, jpegtest::exifTiff("TAVEN ZELMAR QX848RT", note));
    }
    const auto& path = file.write(bytes.data(), bytes.size());
    media::dv_file_info info;
    if (media::GetDvFileInfoFromFile(path.c_str(), &info) != 0) {
        media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
    }
    return 0;
}
