#pragma once
// EXIF and XMP of a still, read from and written into JPEG files through Exiv2: text, number
// and rational EXIF fields, raw byte fields (a maker note is stored as its bytes, untouched),
// and XMP properties including the GPano panorama set. Keys are Exiv2's:
// "Exif.Image.Make", "Exif.Photo.MakerNote", "Xmp.GPano.ProjectionType", ...
// Writing keeps the picture's bytes and replaces the file atomically.
// Thread rule: one thread at a time per object; objects on different threads are independent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace platform::media {

class ImageMetadata {
public:
    ImageMetadata();
    ~ImageMetadata();
    ImageMetadata(const ImageMetadata&) = delete;
    ImageMetadata& operator=(const ImageMetadata&) = delete;

    // Reads the metadata of a JPEG file or of JPEG bytes; anything else is an error.
    Status readFile(const std::string& path);
    Status readBytes(const uint8_t* data, size_t size);
    void clear();

    void setExifString(const std::string& key, const std::string& value);
    void setExifShort(const std::string& key, uint16_t value);
    void setExifLong(const std::string& key, uint32_t value);
    // SRATIONAL (EXIF type 10) and RATIONAL (type 5).
    void setExifRational(const std::string& key, int32_t numerator, int32_t denominator);
    void setExifURational(const std::string& key, uint32_t numerator, uint32_t denominator);
    // An "undefined" field holding bytes as they are (maker note, version fields).
    void setExifBytes(const std::string& key, const std::vector<uint8_t>& bytes);
    void removeExif(const std::string& key);

    std::optional<std::string> exifString(const std::string& key) const;
    std::optional<int64_t> exifInteger(const std::string& key) const;
    std::optional<std::vector<uint8_t>> exifBytes(const std::string& key) const;
    // The field's EXIF type number (2 ASCII, 5 RATIONAL, 10 SRATIONAL, ...).
    std::optional<int> exifType(const std::string& key) const;

    void setXmpString(const std::string& key, const std::string& value);
    std::optional<std::string> xmpString(const std::string& key) const;
    // A whole XMP packet written exactly as given, in place of the properties above.
    void setXmpPacket(const std::string& packet);
    // The packet as read from the file (or as set).
    const std::string& xmpPacket() const;

    // EXIF written in big-endian order (Motorola) rather than Exiv2's little-endian default.
    void setExifBigEndian(bool bigEndian);

    // Puts the metadata into JPEG bytes (replacing what they held).
    Status writeToBytes(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& out) const;
    // Puts the metadata into a JPEG file, replacing the file atomically.
    Status writeToFile(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::media
