/*
 * Builds a finished JPEG in memory and puts it on disk in one step. write() encodes the pixels,
 * gathers EXIF fields, the maker note and, for a 2:1 picture, the XMP packet, merges them into a
 * second buffer and hands that to the atomic writer. The camera type and the picture's proportions
 * drive what modelName, makerNote and panoramaPacket return. Nothing touches the target path until
 * the buffer is complete, and the failure paths in write() log a line and return a code.
 */
#include "media/StillWriter.h"

#include <ctime>
#include <new>

#include "media/AtomYoutube.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Log.h"
#include "platform/media/ImageMetadata.h"
#include "platform/media/JpegEncoder.h"

namespace media {

using platform::Log;

// Type 3 is padded with 18 spaces to 32 characters; types other than 2 and 3 get the last name.
std::string StillWriter::modelName(int cameraType) {
    if (cameraType == 2) {
        return "TAVEN ZELMAR QX212 4K";
    }
    if (cameraType == 3) {
        return std::string("ZELMAR QX848RT") + std::string(18, ' ');
    }
    return "TAVEN ZELMAR QX212";
}

// Lays out a small TIFF-like block with its own byte order mark, so it stays little-endian inside
// big-endian EXIF. The mark and first offset take 8 bytes, the four-byte entry count 4, four
// entries 48 and three fractions 24, together 84.
std::vector<uint8_t> StillWriter::makerNote(int width, int height, bool imageAdjust,
                                            int cameraType) {
    std::vector<uint8_t> out;
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.push_back('I');
    out.push_back('I');
    u16(42);
    u32(8);
    u32(4);
    const bool panorama = width == 2 * height;
    // The shape code is 0 for 2:1, 1 for square and 2 for the rest: 3840 x 1920 gives 0, 3000 x
    // 3000 gives 1.
    u16(0x030F), u16(3), u32(1), u32(panorama ? 0 : width == height ? 1 : 2);
    u16(0x0310), u16(3), u32(1), u32(panorama ? 1 : 0);
    u16(0x0317), u16(1), u32(1);
    // The flag stands in the last of the four value bytes; u32 would put it in the first.
    out.insert(out.end(), {0, 0, 0, static_cast<uint8_t>(imageAdjust ? 1 : 0)});
    // Offset 60 is where the entries end (12 + 4 x 12), counted from the note's first byte. Adding
    // an entry moves the fractions, so this number must change with it.
    u16(0x030D), u16(10), u32(3), u32(60);
    u32(cameraType == 2 ? 1u : 0u), u32(1);
    // The entry's type 10 is a signed fraction, so the bits of -1 are read back as -1/1.
    u32(cameraType == 2 ? 0u : static_cast<uint32_t>(-1)), u32(1);
    u32(0), u32(1);
    return out;
}

// The cropped and full sizes are equal, which tells a viewer that the picture covers the whole
// sphere. The three bytes in the begin attribute are the UTF-8 byte order mark.
std::string StillWriter::panoramaPacket(int width, int height) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    return std::string("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>") +
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 5.5.0\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
           "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
           "GPano:UsePanoramaViewer=\"True\" GPano:ProjectionType=\"equirectangular\" "
           "GPano:CroppedAreaImageWidthPixels=\"" +
           w + "\" GPano:CroppedAreaImageHeightPixels=\"" + h + "\" GPano:FullPanoWidthPixels=\"" +
           w + "\" GPano:FullPanoHeightPixels=\"" + h +
           "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Encoding, metadata and file failures share kFailWrite; kFailMemory is kept for an allocation
// that fails while the buffers are built.
int StillWriter::write(const std::string& path, const Still& still) {
    auto fail = [](int code, const char* line) {
        Log::line(line);
        return code;
    };
    const int w = still.width;
    const int h = still.height;
    if (still.bgra == nullptr || w <= 0 || h <= 0 || path.empty()) {
        return fail(kFailWrite, "writeToURL:fail");
    }
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> out;
    try {
        platform::media::JpegEncoder encoder;
        // The width is widened before the multiplication because the row stride is a size_t. Full
        // chroma keeps colour at the picture's full resolution.
        const platform::Status st =
            encoder.encode(still.bgra, w, h, 4 * static_cast<size_t>(w),
                           platform::media::JpegEncoder::Layout::BGRA, 100,
                           platform::media::JpegEncoder::Chroma::Full, jpeg);
        if (!st.ok()) {
            return fail(kFailWrite, "writeToURL:fail");
        }
        platform::media::ImageMetadata md;
        md.setExifBigEndian(true);
        md.setExifString("Exif.Image.Model", modelName(still.cameraType));
        md.setExifString("Exif.Image.Make", "Quorvel Co, Ltd.");
        md.setExifURational("Exif.Image.XResolution", 72, 1);
        md.setExifURational("Exif.Image.YResolution", 72, 1);
        md.setExifShort("Exif.Image.ResolutionUnit", 2);
        md.setExifString("Exif.Image.Software",
                         std::string("ZELMAR Sphere Studio(Mac) v") + AtomYoutube::kVersionText);
        char date[32] = {};
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // The reentrant call keeps stills written on several threads from sharing one time buffer.
        // The result is local time, 19 characters in EXIF's own date form.
        localtime_r(&now, &local);
        std::strftime(date, sizeof(date), "%Y:%m:%d %H:%M:%S", &local);
        md.setExifString("Exif.Image.DateTime", date);
        // EXIF stores these versions as four characters without a NUL, so they are set as bytes,
        // not as strings.
        md.setExifBytes("Exif.Photo.ExifVersion", {'0', '2', '3', '0'});
        md.setExifBytes("Exif.Photo.ComponentsConfiguration", {1, 2, 3, 0});
        md.setExifBytes("Exif.Photo.FlashpixVersion", {'0', '1', '0', '0'});
        md.setExifShort("Exif.Photo.ColorSpace", 1);
        md.setExifBytes("Exif.Photo.MakerNote",
                        makerNote(w, h, still.imageAdjust, still.cameraType));
        // The same 2:1 test as in makerNote, so the note and the packet agree on what a panorama
        // is.
        if (w == 2 * h) {
            md.setXmpPacket(panoramaPacket(w, h));
        }
        const platform::Status written = md.writeToBytes(jpeg, out);
        if (!written.ok()) {
            Log::format("still metadata: %s", written.message().c_str());
            return fail(kFailWrite, "writeToURL:fail");
        }
    } catch (const std::bad_alloc&) {
        return fail(kFailMemory, "recdata:fail");
    }
    // One atomic write: a failure leaves any previous still in place.
    if (!platform::AtomicFileWriter::writeFile(path, out.data(), out.size()).ok()) {
        return fail(kFailWrite, "writeToURL:fail");
    }
    return kOk;
}

}  // namespace media
