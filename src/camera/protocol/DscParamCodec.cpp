/*
 * Turns setting codes into camera elements and camera settings back into codes. For the
 * table-driven settings a code is simply an index: encodeDscParam reads the table at that index,
 * and decode searches the same table for the camera's value and returns its position. Sharing one
 * table per setting keeps the two directions consistent, but it also makes the order of entries
 * part of the program's numbering. Values go into zero-filled elements sized by wifi_info, at the
 * offsets convDscParams reads.
 */
#include "camera/protocol/DscParamCodec.h"

#include <iterator>

namespace {

// Append new entries at the end: inserting or reordering shifts the codes of existing sizes. Code
// 5, for example, stands for 0x8000000.
constexpr uint32_t kStillSizeBits[] = {1024,       256,    32,         16,   4,  0x8000000,
                                       0x20000000, 0x8000, 0x10000000, 8192, 512};
// These are bit positions, not values: code 0 is sent as 1ULL << 42.
constexpr int kMovieSizeBits[] = {42, 47, 41, 48, 39, 31, 40, 32, 30, 23,
                                  22, 34, 33, 19, 18, 15, 16, 44, 43, 45};
constexpr uint32_t kWhiteBalance[] = {1, 2, 4, 16, 8192};
constexpr int32_t kTimeLapse[] = {1, 2, 5, 10, 30, 60, -1};
constexpr int kTimeLapseDecodable = 6;  // -1 is sent, never read back
constexpr uint64_t kLoopRec[] = {1, 2, 4};
constexpr uint32_t kViewMode[] = {4, 6, 2, 3, 5, 1};
constexpr uint64_t kNoCode = ~0ULL;

// T is deduced from both the table and the value, so a caller must pass exactly the table's
// element type; hence the int32_t cast for the time lapse.
template <class T, size_t N>
uint64_t decode(const T (&table)[N], T value, size_t usable = N) {
    for (size_t i = 0; i < usable && i < N; ++i) {
        if (table[i] == value) {
            return i;
        }
    }
    return kNoCode;
}

// A code in 0..last, taken as signed so that a negative code is refused too.
bool codeInRange(uint64_t value, int64_t last) {
    // An all-ones value becomes -1 here and is refused, so the result of a failed decode cannot be
    // encoded again.
    const int64_t code = static_cast<int64_t>(value);
    return code >= 0 && code <= last;
}

// Bytes that a setting does not fill in are sent as zero.
DscParamElement element(uint32_t type) {
    DscParamElement e;
    e.type = type;
    e.bytes.assign(wifi_info::SectionSize(type), 0);
    return e;
}

}  // namespace

std::optional<DscParamElement> encodeDscParam(int64_t paramType, uint64_t value) {
    switch (paramType) {
        case PARAM_STILL_MODE: {
            if (!codeInRange(value, 1)) {
                return std::nullopt;
            }
            DscParamElement e = element(25);
            wire::put32(e.bytes.data(), static_cast<uint32_t>(value));
            return e;
        }
        case PARAM_STILL_SIZE: {
            if (!codeInRange(value, std::size(kStillSizeBits) - 1)) {
                return std::nullopt;
            }
            DscParamElement e = element(10);
            wire::put32(e.bytes.data() + 8, kStillSizeBits[value]);
            return e;
        }
        case PARAM_STILL_WB:
        case PARAM_MOVIE_WB: {
            if (!codeInRange(value, std::size(kWhiteBalance) - 1)) {
                return std::nullopt;
            }
            DscParamElement e = element(8);
            wire::put32(e.bytes.data() + 8, kWhiteBalance[value]);
            return e;
        }
        case PARAM_MOVIE_SIZE: {
            if (!codeInRange(value, std::size(kMovieSizeBits) - 1)) {
                return std::nullopt;
            }
            DscParamElement e = element(11);
            // The shift must be done in 64 bits, since several positions lie beyond bit 31.
            wire::put64(e.bytes.data() + 16, 1ULL << kMovieSizeBits[value]);
            return e;
        }
        case PARAM_TIME_LAPSE: {
            if (!codeInRange(value, std::size(kTimeLapse) - 1)) {
                return std::nullopt;
            }
            DscParamElement e = element(7);
            // The chosen interval comes first, then the number 6 and the six positive intervals
            // from offset 8. Code 3 puts 10 in the first word; code 6 puts -1 there, while the
            // list stays the same.
            wire::put32(e.bytes.data(), static_cast<uint32_t>(kTimeLapse[value]));
            wire::put32(e.bytes.data() + 4, 6);
            for (int i = 0; i < 6; ++i) {
                wire::put32(e.bytes.data() + 8 + 4 * i, static_cast<uint32_t>(kTimeLapse[i]));
            }
            return e;
        }
        case PARAM_LOOP_REC: {
            if (!codeInRange(value, std::size(kLoopRec) - 1)) {
                return std::nullopt;
            }
            DscParamElement e = element(26);
            wire::put64(e.bytes.data() + 16, kLoopRec[value]);
            return e;
        }
        case PARAM_VIEW_MODE: {
            if (!codeInRange(value, std::size(kViewMode) - 1)) {
                return std::nullopt;
            }
            DscParamElement e = element(28);
            wire::put32(e.bytes.data(), kViewMode[value]);
            return e;
        }
        case PARAM_EV: {
            // No table and no range check: the low 32 bits go out as they are, so -3 is sent as
            // 0xFFFFFFFD.
            DscParamElement e = element(1);
            wire::put32(e.bytes.data(), static_cast<uint32_t>(value));
            return e;
        }
        case PARAM_OUTPUT_FORMAT: {
            DscParamElement e = element(wifi_info::kOutputFormatType);
            // A value other than 1, 2 or 4 is sent as 0 instead of being refused.
            const uint32_t v =
                (value == 1 || value == 2 || value == 4) ? static_cast<uint32_t>(value) : 0;
            wire::put32(e.bytes.data() + 8, v);
            return e;
        }
        default:  // movie mode, motion detection, and anything unknown
            return std::nullopt;
    }
}

void convDscParams(const wifi_info& info, uint64_t out[PARAM_COUNT]) {
    out[PARAM_STILL_MODE] = info.u32(25, 0) == 1 ? 1 : 0;
    out[PARAM_STILL_SIZE] = decode(kStillSizeBits, info.u32(10, 8));
    out[PARAM_STILL_WB] = decode(kWhiteBalance, info.u32(8, 8));
    out[PARAM_MOVIE_MODE] = kNoCode;
    uint64_t movie = kNoCode;
    const uint64_t movieBits = info.u64(11, 16);
    for (size_t i = 0; i < std::size(kMovieSizeBits); ++i) {
        // The whole word must match, so a value with no bit or with several bits set has no code.
        if (movieBits == (1ULL << kMovieSizeBits[i])) {
            movie = i;
            break;
        }
    }
    out[PARAM_MOVIE_SIZE] = movie;
    // Both white balances live in element 8, so setting one changes what is reported for both.
    out[PARAM_MOVIE_WB] = out[PARAM_STILL_WB];
    out[PARAM_TIME_LAPSE] =
        decode(kTimeLapse, static_cast<int32_t>(info.u32(7, 0)), kTimeLapseDecodable);
    out[PARAM_LOOP_REC] = decode(kLoopRec, info.u64(26, 16));
    const uint32_t motion = info.u32(27, 0);
    out[PARAM_MOTION_DETECT] = motion <= 1 ? motion : kNoCode;
    out[PARAM_VIEW_MODE] = decode(kViewMode, info.u32(28, 0));
    // The sign is extended through int32_t and int64_t, so that 0xFFFFFFFD comes back as -3 and
    // not as 4294967293.
    out[PARAM_EV] =
        static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(info.u32(1, 0))));
    out[PARAM_OUTPUT_FORMAT] = 0;
}
