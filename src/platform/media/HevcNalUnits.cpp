#include "platform/media/HevcNalUnits.h"

namespace platform::media {

namespace {

// NAL unit types of the slices (below 32) that matter here.
constexpr int kRadlN = 6;
constexpr int kRaslR = 9;
constexpr int kBlaWLp = 16;
constexpr int kIrapLast = 23;
constexpr int kCra = 21;
constexpr int kFirstNonSlice = 32;

// Calls visit(unit header's first byte) for each unit while it answers true; false when the
// sample does not split into whole units.
template <typename Visit>
bool walk(uint8_t* data, size_t size, int lengthSize, Visit visit) {
    if (data == nullptr || lengthSize < 1 || lengthSize > 4) {
        return false;
    }
    size_t at = 0;
    while (at < size) {
        if (size - at < static_cast<size_t>(lengthSize)) {
            return false;
        }
        size_t length = 0;
        for (int i = 0; i < lengthSize; ++i) {
            length = (length << 8) | data[at + static_cast<size_t>(i)];
        }
        at += static_cast<size_t>(lengthSize);
        // A unit needs its two header bytes.
        if (length < 2 || length > size - at) {
            return false;
        }
        if (!visit(data[at])) {
            return true;
        }
        at += length;
    }
    return true;
}

int unitType(uint8_t header) {
    return (header >> 1) & 0x3f;
}

}  // namespace

std::optional<int> HevcNalUnits::lengthSize(const uint8_t* config, size_t size) {
    // configurationVersion 1; lengthSizeMinusOne in the low bits of byte 21.
    if (config == nullptr || size < 23 || config[0] != 1) {
        return std::nullopt;
    }
    const int length = (config[21] & 0x03) + 1;
    return length == 3 ? std::nullopt : std::optional<int>(length);
}

HevcNalUnits::Picture HevcNalUnits::picture(const uint8_t* data, size_t size, int lengthSize) {
    int first = -1;
    // walk() never writes; the cast only lets both calls share it.
    const bool whole = walk(const_cast<uint8_t*>(data), size, lengthSize, [&](uint8_t header) {
        const int type = unitType(header);
        if (type < kFirstNonSlice) {
            first = type;
            return false;
        }
        return true;
    });
    if (!whole || first < 0) {
        return Picture::Unknown;
    }
    if (first >= kRadlN && first <= kRaslR) {
        return Picture::Leading;
    }
    if (first == kCra) {
        return Picture::Clean;
    }
    if (first >= kBlaWLp && first <= kIrapLast) {
        return Picture::OtherIrap;
    }
    return Picture::Trailing;
}

bool HevcNalUnits::markBrokenLink(uint8_t* data, size_t size, int lengthSize) {
    if (picture(data, size, lengthSize) != Picture::Clean) {
        return false;
    }
    bool changed = false;
    walk(data, size, lengthSize, [&](uint8_t& header) {
        if (unitType(header) == kCra) {
            header = static_cast<uint8_t>((header & 0x81) | (kBlaWLp << 1));
            changed = true;
        }
        return true;
    });
    return changed;
}

}  // namespace platform::media
