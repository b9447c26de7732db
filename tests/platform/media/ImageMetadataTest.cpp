/*
 * Writes Exif and XMP values into a real JPEG, reads them back with a second object, and then
 * looks at the raw file bytes and the decoded picture to show that nothing else was disturbed. The
 * round trip runs once per Exif byte order on the same file, keeping a copy of each result for an
 * outside tool to confirm. A second test covers input that is not a JPEG, is missing, or is cut
 * short, where a refused write must leave the file as it was.
 */
#include "platform/media/ImageMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "MediaTestSupport.h"
#include "platform/media/JpegDecoder.h"
#include "platform/media/JpegEncoder.h"

namespace platform::media {
namespace {

// Uses quality 100 and full chroma to keep the index blocks readable. The name is fixed, so a
// second call in the same folder replaces the first still. Failures are reported with EXPECT
// because ASSERT cannot be used in a function that returns a value.
std::string writeStill(const testing::ScratchDir& dir, int width, int height) {
    auto picture = PixelBuffer::create(width, height);
    testing::fillIndexPattern(picture, 0x1234);
    const std::string path = dir.file("still.jpg");
    JpegEncoder encoder;
    EXPECT_TRUE(encoder.encodeToFile(picture, 100, JpegEncoder::Chroma::Full, path).ok());
    return path;
}

// An 84-byte little-endian note in the camera's layout: header, four entries, three rationals.
std::vector<uint8_t> makerNote() {
    // The size adds up as 8 header bytes, a 4-byte entry count, 4 entries of 12 bytes and 3
    // rationals of 8: 8 + 4 + 48 + 24 = 84.
    std::vector<uint8_t> note;
    auto u16 = [&](uint16_t v) { note.insert(note.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto u32 = [&](uint32_t v) {
        note.insert(note.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    note.push_back('I');
    note.push_back('I');
    u16(42);
    u32(8);
    u32(4);
    const uint16_t entries[4][2] = {{0x030F, 3}, {0x0310, 3}, {0x0317, 1}, {0x030D, 10}};
    // The last value is an offset from the start of the note, not a value: the rationals begin at
    // 8 + 4 + 48 = 60. Adding an entry moves them by 12.
    const uint32_t values[4] = {0, 1, 0x01000000, 60};
    for (int i = 0; i < 4; ++i) {
        u16(entries[i][0]);
        u16(entries[i][1]);
        // The rational entry counts three elements; the others hold a single value inline.
        u32(i == 3 ? 3 : 1);
        u32(values[i]);
    }
    for (int32_t numerator : {0, -1, 0}) {
        // The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
        u32(static_cast<uint32_t>(numerator));
        u32(1);
    }
    return note;
}

TEST(ImageMetadata, ExifMakerNoteAndPanoramaXmpRoundTrip) {
    testing::ScratchDir dir;
    const std::string path = writeStill(dir, 512, 256);
    // 14 visible characters plus 18 spaces make 32. The padding must survive the round trip, while
    // the tool's output is compared with the first 14 only.
    const std::string model = "ZELMAR QX848RT" + std::string(18, ' ');
    std::vector<std::string> written;
    // The second round writes over the file the first one tagged, so it also shows that existing
    // metadata is replaced, byte order included.
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        ImageMetadata meta;
        meta.setExifBigEndian(bigEndian);
        meta.setExifString("Exif.Image.Make", "Quorvel Co, Ltd.");
        meta.setExifString("Exif.Image.Model", model);
        meta.setExifString("Exif.Image.Software", "ZELMAR Sphere Studio v1.8.0.0");
        meta.setExifString("Exif.Image.DateTime", "2026:12:15 21:00:00");
        meta.setExifRational("Exif.Image.XResolution", 72, 1);
        meta.setExifShort("Exif.Image.ResolutionUnit", 2);
        meta.setExifBytes("Exif.Photo.ExifVersion", {'0', '2', '3', '0'});
        meta.setExifShort("Exif.Photo.ColorSpace", 1);
        meta.setExifBytes("Exif.Photo.MakerNote", makerNote());
        meta.setXmpString("Xmp.GPano.UsePanoramaViewer", "True");
        meta.setXmpString("Xmp.GPano.ProjectionType", "equirectangular");
        meta.setXmpString("Xmp.GPano.FullPanoWidthPixels", "512");
        ASSERT_TRUE(meta.writeToFile(path).ok());

        ImageMetadata back;
        ASSERT_TRUE(back.readFile(path).ok());
        EXPECT_EQ(back.exifString("Exif.Image.Make"), "Quorvel Co, Ltd.");
        EXPECT_EQ(back.exifString("Exif.Image.Model"), model);
        EXPECT_EQ(back.exifInteger("Exif.Image.ResolutionUnit"), 2);
        EXPECT_EQ(back.exifString("Exif.Image.XResolution"), "72/1");
        EXPECT_EQ(back.exifBytes("Exif.Photo.MakerNote"), makerNote());
        EXPECT_EQ(back.xmpString("Xmp.GPano.ProjectionType"), "equirectangular");
        EXPECT_EQ(back.xmpString("Xmp.GPano.FullPanoWidthPixels"), "512");
        EXPECT_FALSE(back.exifString("Exif.Image.Artist").has_value());

        // The maker note's bytes sit in the file as written; the picture is intact.
        const std::vector<uint8_t> file = testing::readBytes(path);
        const std::vector<uint8_t> note = makerNote();
        // The note is little-endian in both rounds; finding it unchanged in the big-endian file
        // shows that it is carried as opaque bytes.
        EXPECT_NE(std::search(file.begin(), file.end(), note.begin(), note.end()), file.end());
        // The explicit length keeps the two trailing zero bytes; without it the string would end
        // after "Exif".
        const std::string exifHeader("Exif\0\0", 6);
        auto tiff = std::search(file.begin(), file.end(), exifHeader.begin(), exifHeader.end());
        ASSERT_NE(tiff, file.end());
        EXPECT_EQ(*(tiff + 6), bigEndian ? 'M' : 'I');  // the TIFF header's byte order
        PixelBufferRef picture;
        JpegDecoder decoder;
        ASSERT_TRUE(decoder.decode(file.data(), file.size(), picture).ok());
        EXPECT_EQ(testing::readIndexPattern(picture), 0x1234);

        // The next round overwrites path, so each byte order needs its own copy for the tool run.
        const std::string kept = dir.file(bigEndian ? "big.jpg" : "little.jpg");
        std::filesystem::copy_file(path, kept);
        written.push_back(kept);
    }
    // The tool check is extra: without the tool the test still passes on the library's own round
    // trip.
    if (testing::haveTool("exiftool")) {
        // Both byte orders in one run of the tool: its start-up dominates.
        const std::string out = testing::toolOutput(
            "exiftool -s -s -s -Make -Model -XMP-GPano:ProjectionType "
            "-XMP-GPano:UsePanoramaViewer " +
            written[0] + " " + written[1]);
        // Given several files, the tool prints a header line before each one and a count at the
        // end. The order follows written, little-endian first, and toolOutput has already trimmed
        // the final newline.
        std::string expected;
        for (const std::string& file : written) {
            expected += "======== " + file + "\nQuorvel Co, Ltd.\n" + model.substr(0, 14) +
                        "\nequirectangular\nTrue\n";
        }
        EXPECT_EQ(out, expected + "    2 image files read");
    }
}

TEST(ImageMetadata, RefusesWhatIsNotAJpegAndLeavesItAlone) {
    testing::ScratchDir dir;
    const std::string path = dir.file("notes.txt");
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    testing::writeBytes(path, text);
    ImageMetadata meta;
    EXPECT_FALSE(meta.readFile(path).ok());
    EXPECT_FALSE(meta.readFile(dir.file("missing.jpg")).ok());
    // Gives the object something to write, so the refusal comes from the target and not from empty
    // metadata.
    meta.setExifString("Exif.Image.Make", "x");
    EXPECT_FALSE(meta.writeToFile(path).ok());
    EXPECT_EQ(testing::readBytes(path), text);
    std::vector<uint8_t> truncated = testing::readBytes(writeStill(dir, 64, 64));
    // A third of a JPEG may or may not still hold readable metadata, so the result is deliberately
    // not checked.
    truncated.resize(truncated.size() / 3);
    EXPECT_FALSE(meta.readBytes(nullptr, 0).ok());
    (void)meta.readBytes(truncated.data(), truncated.size());  // no crash either way
}

}  // namespace
}  // namespace platform::media
