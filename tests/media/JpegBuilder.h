#pragma once
// Test helpers: tiny JPEGs from TurboJPEG, an EXIF block (TIFF data with Model and an Exif
// directory holding a maker note) spliced in after the start of image, and the camera's own
// maker-note layout (a TIFF-like block with a 32-bit entry count).

#include <turbojpeg.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

struct Order {
    bool big;
    void put16(Bytes& out, uint16_t v) const {
        if (big) {
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        } else {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    void put32(Bytes& out, uint32_t v) const {
        if (big) {
            put16(out, static_cast<uint16_t>(v >> 16));
            put16(out, static_cast<uint16_t>(v));
        } else {
            put16(out, static_cast<uint16_t>(v));
            put16(out, static_cast<uint16_t>(v >> 16));
        }
    }
    void set32(Bytes& out, size_t at, uint32_t v) const {
        Bytes b;
        put32(b, v);
        for (size_t i = 0; i < 4; ++i) {
            out[at + i] = b[i];
        }
    }
};

// One directory entry; `data` non-empty puts the value in the data area and its offset in the
// entry, otherwise `value` is the entry's value field.
struct Entry {
    Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value = 0, Bytes data = {})
        : tag(tag), type(type), count(count), value(value), data(std::move(data)) {}
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
    Bytes data;
};

inline Bytes rationals(const Order& o, std::initializer_list<int32_t> values) {
    Bytes out;
    for (int32_t v : values) {
        o.put32(out, static_cast<uint32_t>(v));
    }
    return out;
}

// The camera's maker note: header, 32-bit count, entries, then the data area.
inline Bytes makerNote(const std::vector<Entry>& entries, bool big = false, size_t padding = 0) {
    const Order o{big};
    Bytes out;
    out.push_back(big ? 'M' : 'I');
    out.push_back(big ? 'M' : 'I');
    o.put16(out, 42);
    o.put32(out, 8);
    // The reader takes the first 16-bit half of the 32-bit count field as the count.
    o.put16(out, static_cast<uint16_t>(entries.size()));
    o.put16(out, 0);
    const size_t dataStart = 12 + 12 * entries.size();
    Bytes data;
    for (const Entry& e : entries) {
        o.put16(out, e.tag);
        o.put16(out, e.type);
        o.put32(out, e.count);
        if (e.data.empty()) {
            o.put32(out, e.value);
        } else {
            o.put32(out, static_cast<uint32_t>(dataStart + data.size()));
            data.insert(data.end(), e.data.begin(), e.data.end());
        }
    }
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), padding, 0);
    return out;
}

// TIFF data: IFD0 {Model, Exif pointer}, Exif IFD {MakerNote}.
inline Bytes exifTiff(const std::optional<std::string>& model, const Bytes& maker, bool big = true) {
    const Order o{big};
    Bytes out;
    out.push_back(big ? 'M' : 'I');
    out.push_back(big ? 'M' : 'I');
    o.put16(out, 42);
    o.put32(out, 8);
    const uint16_t ifd0Count = model ? 2 : 1;
    const size_t ifd0Size = 2 + 12 * ifd0Count + 4;
    const size_t exifAt = 8 + ifd0Size;
    const size_t exifSize = 2 + 12 + 4;
    const size_t modelAt = exifAt + exifSize;
    const size_t modelSize = model ? model->size() + 1 : 0;
    const size_t makerAt = modelAt + modelSize;
    o.put16(out, ifd0Count);
    if (model) {
        o.put16(out, 0x0110);
        o.put16(out, 2);
        o.put32(out, static_cast<uint32_t>(modelSize));
        o.put32(out, static_cast<uint32_t>(modelAt));
    }
    o.put16(out, 0x8769);
    o.put16(out, 4);
    o.put32(out, 1);
    o.put32(out, static_cast<uint32_t>(exifAt));
    o.put32(out, 0);
    o.put16(out, 1);
    o.put16(out, 0x927C);
    o.put16(out, 7);
    o.put32(out, static_cast<uint32_t>(maker.size()));
    o.put32(out, static_cast<uint32_t>(makerAt));
    o.put32(out, 0);
    if (model) {
        out.insert(out.end(), model->begin(), model->end());
        out.push_back(0);
    }
    out.insert(out.end(), maker.begin(), maker.end());
    return out;
}

inline Bytes tinyJpeg(int width, int height, bool progressive) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>((i * 37) & 0xff);
    }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 80,
                flags);
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

// Puts an APP1 "Exif" segment holding tiff right after the start of image.
inline Bytes withExif(const Bytes& jpeg, const Bytes& tiff) {
    Bytes segment = {0xFF, 0xE1};
    const size_t length = 2 + 6 + tiff.size();
    segment.push_back(static_cast<uint8_t>(length >> 8));
    segment.push_back(static_cast<uint8_t>(length));
    for (char c : std::string("Exif\0\0", 6)) {
        segment.push_back(static_cast<uint8_t>(c));
    }
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

}  // namespace jpegtest
