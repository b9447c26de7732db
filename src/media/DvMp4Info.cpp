/*
 * Walks the box tree of an MP4 and keeps the frame size, codec, timing and camera user data.
 * main_chunk() finds "moov" among the top-level boxes; from there sub_chunk() steps through one
 * container and visit() decides, by level, whether a box is entered or read, so the two call each
 * other down the tree. Payloads are reached by absolute seeks, which lets a handler leave the
 * position anywhere. Damage inside a complete track or user data loses the values after it, not
 * the movie, because the results of those nested walks are ignored.
 */
#include "media/DvMp4Info.h"

#include <cstring>
#include <string>

namespace media {

namespace {

bool is(const char type[5], const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Replaces bytes outside printable ASCII, so a type made of 0xA9 and "inf" is logged as "?inf".
std::string printable(const char type[5]) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(type[i]);
        s += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return s;
}

// Each of the upper bytes is widened before its shift, because a promoted int shifted by 24 could
// reach the sign bit.
uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

int DvMp4Info::process() {
    return main_chunk();
}

// Steps over the top-level boxes until "moov", whose walk supplies the result; boxes after it are
// not looked at. position never passes file_length(), because a box is stepped over only if it
// fits in what is left.
int DvMp4Info::main_chunk() {
    uint64_t position = 0;
    bool first = true;
    for (;;) {
        if (!file_seek(position)) {
            noteError("no movie box");
            return 0;
        }
        uint64_t size = 0;
        char type[5] = {};
        uint32_t headerLength = 0;
        if (!get_header(size, type, headerLength)) {
            noteError(first ? "no file type box" : "no movie box");
            return 0;
        }
        // Size 0 fails here as well, which keeps position moving forward on every turn.
        if (size < headerLength) {
            noteError("box \"" + printable(type) + "\" is smaller than its header");
            return 0;
        }
        if (first && !is(type, "ftyp")) {
            noteError("the first box is not \"ftyp\"");
            return 0;
        }
        first = false;
        if (size > file_length() - position) {
            if (is(type, "moov") && file_length() - position >= headerLength) {
                // A movie cut short (a full card, say): what is there is read, box by box.
                noteError(
                    "the movie box runs past the end of the file; the boxes before the cut "
                    "are read");
                return sub_chunk(position + headerLength, file_length() - position - headerLength,
                                 Level::Movie, true);
            }
            noteError("box \"" + printable(type) + "\" runs past the end of the file");
            return 0;
        }
        if (is(type, "moov")) {
            return sub_chunk(position + headerLength, size - headerLength, Level::Movie);
        }
        position += size;
    }
}

// Walks the boxes in [start, start + length) and returns 0 when the container is malformed or a
// handler stops it. cut marks a container shortened by the end of the file: there a box that runs
// past the end is expected and is not an error in itself.
int DvMp4Info::sub_chunk(uint64_t start, uint64_t length, Level level, bool cut) {
    const uint64_t end = start + length;
    uint64_t p = start;
    // The length test keeps end - 8 from falling before start. A remainder of 8 bytes or less ends
    // the walk, so a bare header in the last 8 bytes is not visited.
    while (length > 8 && p < end - 8) {
        uint64_t size = 0;
        char type[5] = {};
        uint32_t headerLength = 0;
        if (!file_seek(p) || !get_header(size, type, headerLength)) {
            noteError("a box header could not be read");
            return 0;
        }
        // Only 8 header bytes are stepped over; size is not used, and the inner boxes are bounded
        // by the outer end.
        if (level == Level::UserData && is(type, "xxxx")) {
            // A wrapper: its content is walked as more user-data boxes.
            p += 8;
            continue;
        }
        if (size < headerLength) {
            noteError("box \"" + printable(type) + "\" is smaller than its header");
            return 0;
        }
        if (size > end - p) {
            if (!cut) {
                noteError("box \"" + printable(type) + "\" runs past its container");
                return 0;
            }
            // The file ends inside this box: a track without its sample tables is no movie;
            // a cut user data keeps the boxes read whole; any other cut box is skipped.
            if (level == Level::Movie && is(type, "trak")) {
                noteError("the file ends inside a track");
                return 0;
            }
            // The result of the inner walk is ignored: however much of the user data was read, the
            // movie counts as recognised.
            if (level == Level::Movie && is(type, "udta") && end - p >= headerLength) {
                sub_chunk(p + headerLength, end - p - headerLength, Level::UserData, true);
                return 1;
            }
            return 1;
        }
        if (!visit(level, type, p + headerLength, size - headerLength)) {
            return 0;
        }
        p += size;
    }
    return 1;
}

// Only a user-data value that cannot be read makes this false, which ends the walk of that user
// data. A box that is entered through sub_chunk() answers true whatever happened inside.
bool DvMp4Info::visit(Level level, const char type[5], uint64_t payloadStart,
                      uint64_t payloadLength) {
    std::vector<uint8_t> bytes;
    switch (level) {
        case Level::Movie:
            if (is(type, "trak")) {
                // Each track pairs its own time scale with its own sample delta.
                pendingTimeScale_ = 0;
                pendingSampleDelta_ = 0;
                sub_chunk(payloadStart, payloadLength, Level::Track);
            } else if (is(type, "udta")) {
                sub_chunk(payloadStart, payloadLength, Level::UserData);
            }
            return true;
        case Level::Track:
            if (is(type, "mdia")) {
                sub_chunk(payloadStart, payloadLength, Level::Media);
            }
            return true;
        case Level::Media:
            if (is(type, "minf")) {
                sub_chunk(payloadStart, payloadLength, Level::MediaInformation);
            } else if (is(type, "mdhd")) {
                if (readPrefix(payloadStart, payloadLength, 16, bytes)) {
                    // Byte 0 is the version. With 32-bit times, creation is at 4 and the time
                    // scale at 12; with 64-bit times only the low half of the creation time, at 8,
                    // is kept. Each track's header overwrites creationTime_, so the last one read
                    // stays.
                    if (bytes[0] == 1) {
                        // 64-bit times: creation at 4, time scale at 20.
                        if (readPrefix(payloadStart, payloadLength, 24, bytes)) {
                            creationTime_ = be32(&bytes[8]);
                            pendingTimeScale_ = be32(&bytes[20]);
                        }
                    } else {
                        creationTime_ = be32(&bytes[4]);
                        pendingTimeScale_ = be32(&bytes[12]);
                    }
                    pairingCheck();
                }
            }
            return true;
        case Level::MediaInformation:
            if (is(type, "stbl")) {
                sub_chunk(payloadStart, payloadLength, Level::SampleTable);
            } else if (is(type, "smhd")) {
                // A sound track: dropping its time scale keeps pairingCheck() from publishing
                // audio timing. This relies on "smhd" coming before "stbl", since the "stts"
                // inside that box completes the pair.
                pendingTimeScale_ = 0;
            }
            return true;
        case Level::SampleTable:
            if (is(type, "stsd")) {
                // After 8 bytes of version and count comes the first sample entry, with its format
                // at 12. For video, width is at 40 and height at 42, hence the 44 bytes; later
                // entries are not read.
                if (readPrefix(payloadStart, payloadLength, 44, bytes)) {
                    const char* format = reinterpret_cast<const char*>(&bytes[12]);
                    const bool avc =
                        std::memcmp(format, "avc1", 4) == 0 || std::memcmp(format, "mp4v", 4) == 0;
                    const bool hevc = std::memcmp(format, "hvc1", 4) == 0;
                    if (avc || hevc) {
                        width_ = be16(&bytes[40]);
                        height_ = be16(&bytes[42]);
                        hasFrameSize_ = true;
                        if (hevc) {
                            isHevc_ = true;
                        }
                    } else if (std::memcmp(format, "mp4a", 4) == 0) {
                        audio_ = true;
                    }
                }
            } else if (is(type, "stts")) {
                // Only the first run is used: its sample count is at 8 and its delta at 12.
                if (readPrefix(payloadStart, payloadLength, 16, bytes)) {
                    pendingSampleDelta_ = be32(&bytes[12]);
                    pairingCheck();
                }
            }
            return true;
        case Level::UserData:
            return visitUserData(type, payloadStart, payloadLength);
    }
    return true;
}

// Unknown boxes answer true and are passed over. A value that readU32(), readU16() or
// readRational() cannot get answers false and ends this walk, while an unreadable model name,
// level vector, "pose" or "pofs" is dropped and the walk goes on. Values already stored stay.
bool DvMp4Info::visitUserData(const char type[5], uint64_t payloadStart, uint64_t payloadLength) {
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    if (static_cast<unsigned char>(type[0]) == 0xA9 && std::memcmp(type + 1, "inf", 3) == 0) {
        std::vector<uint8_t> text;
        // A model name is short; only its beginning is compared.
        if (readPrefix(payloadStart, payloadLength, std::min<uint64_t>(payloadLength, 256), text)) {
            const auto* chars = reinterpret_cast<const char*>(text.data());
            setCameraTypeFromMovieModel(std::string(chars, strnlen(chars, text.size())));
        }
        return true;
    }
    if (is(type, "lvlm") || is(type, "Lvlm")) {
        std::vector<uint8_t> v;
        if (readPrefix(payloadStart, payloadLength, 24, v)) {
            // Three pairs of 4-byte numbers: at(3) reads bytes 12 to 15, the denominator of Y.
            auto at = [&](int i) { return static_cast<int32_t>(be32(&v[4 * i])); };
            setLevelVector({at(0), at(1)}, {at(2), at(3)}, {at(4), at(5)});
        }
        return true;
    }
    if (is(type, "tmlp")) {
        std::vector<uint8_t> v;
        if (!readPrefix(payloadStart, payloadLength, 1, v)) {
            noteError("user data \"tmlp\" is truncated");
            return false;
        }
        timeLapse_ = v[0];
        return true;
    }
    if (is(type, "ufdm")) {
        if (!readU32(payloadStart, payloadLength, u32)) {
            return false;
        }
        unfoldCode_ = static_cast<int32_t>(u32);
        hasUnfold_ = true;
        return true;
    }
    if (is(type, "mclr") || is(type, "m wb") || is(type, "mmtr") || is(type, "mflr")) {
        // The value is read and discarded, but a truncated one still ends the walk.
        return readU32(payloadStart, payloadLength, u32);
    }
    if (is(type, "EIS ") || is(type, "EIS1") || is(type, "EIS2")) {
        if (!readU32(payloadStart, payloadLength, u32)) {
            return false;
        }
        // Only the low byte counts: 0x00000100 reads as off.
        const bool on = (u32 & 0xff) != 0;
        if (type[3] == ' ') {
            hasEis_ = true;
            eisOn_ = on;
        } else if (type[3] == '1') {
            hasEis1_ = true;
            eis1On_ = on;
        } else {
            hasEis2_ = true;
            eis2On_ = on;
        }
        return true;
    }
    if (is(type, "m vr") || is(type, "m cm")) {
        if (!readU16(payloadStart, payloadLength, u16)) {
            return false;
        }
        if (type[2] == 'v') {
            vrMode_ = u16;
            hasVrMode_ = true;
        } else {
            cameraMode_ = u16;
            hasCameraMode_ = true;
        }
        return true;
    }
    struct AxisBox {
        const char* name;
        dv_rational dv_optical_axis::*member;
    };
    static const AxisBox kAxisBoxes[] = {
        {"_yaw", &dv_optical_axis::Yaw},   {"roll", &dv_optical_axis::Roll},
        {"ptch", &dv_optical_axis::Pitch}, {"_cx_", &dv_optical_axis::X},
        {"_cy_", &dv_optical_axis::Y},     {"rads", &dv_optical_axis::Radius},
    };
    // box.member selects the field to fill, so the axis boxes share one reader.
    for (const AxisBox& box : kAxisBoxes) {
        if (is(type, box.name)) {
            if (!readRational(payloadStart, payloadLength, opticalAxis_.*box.member)) {
                return false;
            }
            hasOpticalAxis_ = true;
            return true;
        }
    }
    if (is(type, "pofs")) {
        if (readWholePayload("pofs", payloadStart, payloadLength, kDvMaxPoseOffsetBytes,
                             poseOffset_)) {
            hasPoseOffset_ = true;
        }
        return true;
    }
    if (is(type, "pose")) {
        if (readWholePayload("pose", payloadStart, payloadLength, kDvMaxPoseBytes, pose_)) {
            hasPose_ = true;
        }
        return true;
    }
    if (is(type, "iadj")) {
        if (!readU32(payloadStart, payloadLength, u32)) {
            return false;
        }
        imageAdjust_ = u32 != 0;
        return true;
    }
    return true;
}

// Fails without reading when the payload is shorter than wanted, so callers can use fixed offsets
// into out after a true answer.
bool DvMp4Info::readPrefix(uint64_t payloadStart, uint64_t payloadLength, uint64_t wanted,
                           std::vector<uint8_t>& out) {
    if (payloadLength < wanted) {
        return false;
    }
    return file_seek(payloadStart) && read_buf(wanted, out);
}

bool DvMp4Info::readWholePayload(const char* name, uint64_t payloadStart, uint64_t payloadLength,
                                 uint64_t cap, OwnedBytes& out) {
    // The cap is tested before the allocation, so a declared length cannot claim more than cap
    // bytes of memory.
    if (payloadLength > cap) {
        noteError(std::string("user data \"") + name + "\" of " + std::to_string(payloadLength) +
                  " bytes is larger than the " + std::to_string(cap) + " accepted; ignored");
        return false;
    }
    OwnedBytes bytes;
    bytes.data.reset(new uint8_t[payloadLength]);  // left uninitialised: the read fills it
    bytes.size = static_cast<size_t>(payloadLength);
    if (!file_seek(payloadStart) || !read_raw(bytes.data.get(), payloadLength)) {
        noteError(std::string("user data \"") + name + "\" could not be read whole; ignored");
        return false;
    }
    // Assigned only after a full read: a failed second box of the same name leaves the first one's
    // bytes in place.
    out = std::move(bytes);
    return true;
}

bool DvMp4Info::readU32(uint64_t payloadStart, uint64_t payloadLength, uint32_t& out) {
    if (payloadLength < 4 || !file_seek(payloadStart) || !get_dword(out)) {
        noteError("a user-data value is truncated");
        return false;
    }
    return true;
}

bool DvMp4Info::readU16(uint64_t payloadStart, uint64_t payloadLength, uint16_t& out) {
    if (payloadLength < 2 || !file_seek(payloadStart) || !get_word(out)) {
        noteError("a user-data value is truncated");
        return false;
    }
    return true;
}

bool DvMp4Info::readRational(uint64_t payloadStart, uint64_t payloadLength, dv_rational& out) {
    uint32_t nume = 0;
    uint32_t deno = 0;
    if (payloadLength < 8 || !file_seek(payloadStart) || !get_dword(nume) || !get_dword(deno)) {
        noteError("a user-data rational is truncated");
        return false;
    }
    // Both halves are read before this, so a failure leaves out unchanged.
    out = {static_cast<int32_t>(nume), static_cast<int32_t>(deno)};
    return true;
}

// Publishes a time scale and a sample delta only as a pair; called after each half arrives, it
// works in either order. A track with 90000 and 3003 gives about 29.97 frames per second. Clearing
// both afterwards means a later value cannot pair with a used one. When several tracks complete a
// pair, the last one stays.
void DvMp4Info::pairingCheck() {
    if (pendingTimeScale_ != 0 && pendingSampleDelta_ != 0) {
        timeScale_ = pendingTimeScale_;
        frameDuration_ = pendingSampleDelta_;
        pendingTimeScale_ = 0;
        pendingSampleDelta_ = 0;
    }
}

}  // namespace media
