/*
 * Walks a JPEG's segments in file order and collects the frame size and, through the EXIF
 * directories, the camera model and its maker note. The model comes first: until cameraType_ is
 * set, the maker note inside the EXIF data is not opened. The segment walk reads from the byte
 * source, while the directory readers work on a payload already in memory. Damage ends the part
 * being read, and what was stored before it stays.
 */
#include "media/DvJpegInfo.h"

#include <cstring>
#include <string>

namespace media {

namespace {

// Directory chains are short; this bounds a chain that revisits nothing but never ends.
constexpr int kMaxDirectories = 64;

// Compares by subtraction so that offset + length cannot overflow. With size 100 and offset 98, a
// length of 4 fails because only 2 bytes remain.
bool fits(size_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

}  // namespace

// Walk results 1 and 2 become 2 and 3, since 1 is the code of a movie; 0 stays 0.
int DvJpegInfo::process() {
    const int walk = find_marker();
    return walk != 0 ? walk + 1 : 0;
}

int DvJpegInfo::find_marker() {
    int result = 0;
    bool started = false;
    std::vector<uint8_t> payload;
    for (;;) {
        uint8_t lead = 0;
        uint8_t marker = 0;
        if (!get_byte(lead) || !get_byte(marker) || lead != 0xFF) {
            return result;
        }
        // End of image or start of scan: after the latter comes compressed data, which has no
        // segment lengths to follow.
        if (marker == 0xD9 || marker == 0xDA) {
            return result;
        }
        if (!started) {
            if (marker == 0xD8) {
                started = true;
            }
            continue;
        }
        uint16_t length = 0;
        if (!get_word(length)) {
            return result;
        }
        // The length counts its own two bytes, so 17 means 15 bytes of payload; below 2 the
        // unsigned subtraction would wrap to a huge number.
        if (length < 2) {
            noteError("a JPEG segment length is below 2");
            return result;
        }
        const uint64_t payloadLength = length - 2u;
        const bool frame = marker == 0xC0;
        const bool app = marker >= 0xE0 && marker <= 0xEF;
        if (!frame && !app) {
            if (!file_seek(file_position() + payloadLength)) {
                return result;
            }
            continue;
        }
        if (!read_buf(payloadLength, payload)) {
            noteError("a JPEG segment is truncated");
            return result;
        }
        if (frame) {
            // Byte 0 is the sample precision, then come height and width, in that order. A model
            // found in an earlier EXIF segment makes the result 2.
            if (payload.size() >= 5) {
                height_ = get_buf_w(payload.data(), 1, true);
                width_ = get_buf_w(payload.data(), 3, true);
                hasFrameSize_ = true;
                result = cameraType_ != 0 ? 2 : 1;
            }
        } else if (marker == 0xE0) {
            if (payload.size() >= 5 && std::memcmp(payload.data(), "JFIF\0", 5) == 0) {
                result = 1;
            }
        } else if (marker == 0xE1) {
            // The TIFF data begins after the six-byte Exif mark, and its offsets count from there.
            // The result is set even if check_ifds() stops on damage.
            if (payload.size() >= 6 && std::memcmp(payload.data(), "Exif\0", 5) == 0) {
                check_ifds(payload.data() + 6, payload.size() - 6);
                result = cameraType_ != 0 ? 2 : 1;
            }
        }
    }
}

// Checks the byte order, then the 42 read in that order, and follows the main directories until an
// offset of 0. An offset seen before also ends the chain, since a directory that points back would
// otherwise be read again.
void DvJpegInfo::check_ifds(const uint8_t* data, size_t size) {
    if (size < 8) {
        noteError("the EXIF data is shorter than its header");
        return;
    }
    bool big;
    if (data[0] == 'M' && data[1] == 'M') {
        big = true;
    } else if (data[0] == 'I' && data[1] == 'I') {
        big = false;
    } else {
        noteError("the EXIF data has no byte order");
        return;
    }
    if (get_buf_w(data, 2, big) != 42) {
        noteError("the EXIF data is not TIFF");
        return;
    }
    std::set<uint32_t> visited;
    uint32_t offset = get_buf_d(data, 4, big);
    for (int i = 0; offset != 0 && i < kMaxDirectories; ++i) {
        if (!visited.insert(offset).second) {
            break;
        }
        offset = read_ifds(data, size, offset, big, Directory::Main);
    }
}

uint32_t DvJpegInfo::read_ifds(const uint8_t* data, size_t size, uint32_t offset, bool big,
                               Directory kind) {
    if (!fits(size, offset, 2)) {
        noteError("an EXIF directory lies outside the EXIF data");
        return 0;
    }
    const uint32_t count = get_buf_w(data, offset, big);
    // Widened to 64 bits: an offset near 4 GiB plus 12 bytes per entry would wrap in 32 bits and
    // could pass the range check.
    const uint64_t entries = uint64_t{offset} + 2;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = entries + 12ull * i;
        if (!fits(size, entry, 12)) {
            noteError("an EXIF directory runs past the EXIF data");
            return 0;
        }
        const auto at = static_cast<size_t>(entry);
        const uint16_t tag = get_buf_w(data, at, big);
        const uint16_t type = get_buf_w(data, at + 2, big);
        const uint32_t n = get_buf_d(data, at + 4, big);
        const uint32_t value = get_buf_d(data, at + 8, big);
        if (kind == Directory::Main) {
            // Text of up to four bytes sits in the entry itself; from five on, value is an offset.
            // strnlen stops at n when the text has no terminator.
            if (tag == 0x0110 && type == 2 && n >= 5) {
                if (fits(size, value, n)) {
                    const auto* text = reinterpret_cast<const char*>(data + value);
                    setCameraTypeFromStillModel(std::string(text, strnlen(text, n)));
                }
            } else if (tag == 0x8769 && type == 4) {
                // The returned next offset is dropped, so the Exif directory is not chained. This
                // tag is followed only from Main, which keeps the recursion one level deep.
                read_ifds(data, size, value, big, Directory::Exif);
            }
        } else if (tag == 0x927C && type == 7 && cameraType_ != 0) {
            // Reached only with the model known. TIFF sorts entries by tag, so 0x0110 comes before
            // 0x8769 and the model is set before the Exif directory is entered.
            if (n > 4 && fits(size, value, n)) {
                zub_maker_note(data + value, n);
            } else if (n <= 4) {
                zub_maker_note(data + at + 8, n);
            } else {
                noteError("the maker note lies outside the EXIF data");
            }
        }
    }
    // The link to the next directory follows the last entry; data that ends before it closes the
    // chain.
    const uint64_t next = entries + 12ull * count;
    if (!fits(size, next, 4)) {
        return 0;
    }
    return get_buf_d(data, static_cast<size_t>(next), big);
}

// Reads a block with a TIFF header of its own, so its byte order may differ from that of the
// surrounding EXIF data. The two bytes after the entry count are skipped: entries start 4 bytes
// into the directory, not 2.
void DvJpegInfo::zub_maker_note(const uint8_t* data, size_t size) {
    if (size < 8) {
        noteError("the maker note is shorter than its header");
        return;
    }
    bool big;
    if (data[0] == 'M' && data[1] == 'M') {
        big = true;
    } else if (data[0] == 'I' && data[1] == 'I') {
        big = false;
    } else {
        noteError("the maker note has no byte order");
        return;
    }
    if (get_buf_w(data, 2, big) != 42) {
        noteError("the maker note has no TIFF mark");
        return;
    }
    const uint32_t directory = get_buf_d(data, 4, big);
    if (!fits(size, directory, 4)) {
        noteError("the maker note's directory lies outside it");
        return;
    }
    const uint32_t count = get_buf_w(data, directory, big);
    const uint64_t entries = uint64_t{directory} + 4;
    auto rationalAt = [&](uint32_t offset, dv_rational& out) {
        if (!fits(size, offset, 8)) {
            return false;
        }
        out.nume = static_cast<int32_t>(get_buf_d(data, offset, big));
        out.deno = static_cast<int32_t>(get_buf_d(data, offset + 4, big));
        return true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = entries + 12ull * i;
        if (!fits(size, entry, 12)) {
            noteError("the maker note's directory runs past its end");
            return;
        }
        const auto at = static_cast<size_t>(entry);
        const uint16_t tag = get_buf_w(data, at, big);
        const uint16_t type = get_buf_w(data, at + 2, big);
        const uint32_t n = get_buf_d(data, at + 4, big);
        const uint32_t value = get_buf_d(data, at + 8, big);
        dv_rational* axis = nullptr;
        switch (tag) {
            case 0x030C:
                if (type == 3 && n == 1) {
                    unfoldCode_ = static_cast<int32_t>(value);
                    hasUnfold_ = true;
                }
                break;
            case 0x030D:
                // The vector may end exactly at the maker note's end, as our own stills write it.
                if (type == 10 && n == 3 && fits(size, value, 24)) {
                    dv_rational x, y, z;
                    rationalAt(value, x);
                    rationalAt(value + 8, y);
                    rationalAt(value + 16, z);
                    // One zero denominator discards the whole vector. The block is built after
                    // setLevelVector() because it encodes the stored levels, and a vector whose X
                    // denominator is 1 gets none.
                    if (x.deno != 0 && y.deno != 0 && z.deno != 0) {
                        setLevelVector(x, y, z);
                        if (x.deno != 1) {
                            buildStillGyroBlock();
                        }
                    }
                }
                break;
            case 0x030F:
                if (type == 3 && n == 1) {
                    cameraMode_ = static_cast<int32_t>(value);
                    hasCameraMode_ = true;
                }
                break;
            case 0x0310:
                if (type == 3 && n == 1) {
                    vrMode_ = static_cast<int32_t>(value);
                    hasVrMode_ = true;
                }
                break;
            case 0x0311: axis = &opticalAxis_.Pitch; break;
            case 0x0312: axis = &opticalAxis_.Yaw; break;
            case 0x0313: axis = &opticalAxis_.Roll; break;
            case 0x0314: axis = &opticalAxis_.X; break;
            case 0x0315: axis = &opticalAxis_.Y; break;
            case 0x0316: axis = &opticalAxis_.Radius; break;
            case 0x0317:
                if (type == 1 && n == 1) {
                    imageAdjust_ = value != 0;
                }
                break;
            default:
                break;
        }
        // The axis tags share this check: one signed rational takes eight bytes, too many for the
        // entry, so value is an offset.
        if (axis != nullptr && type == 10 && n == 1) {
            if (rationalAt(value, *axis)) {
                hasOpticalAxis_ = true;
            }
        }
    }
}

}  // namespace media
