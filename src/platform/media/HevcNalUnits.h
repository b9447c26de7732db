#pragma once
// Reads and retypes the pictures of HEVC samples as an MP4 file stores them (NAL units each
// preceded by its length), so that a pass-through copy can tell a random-access picture from
// the leading pictures that belong to it and can splice a stream at one. Bounds are checked
// on every unit: a malformed sample is "unknown", never read past.
// Thread rule: no state; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::media {

class HevcNalUnits {
public:
    enum class Picture {
        Unknown,    // no slice, or a sample that does not parse
        Leading,    // decodable or not, shown before its random-access picture (RASL, RADL)
        Clean,      // a clean random-access picture (CRA)
        OtherIrap,  // IDR or a broken link (BLA)
        Trailing,   // any other picture
    };

    // The length of each unit's size field, from an "hvcC" record; none when it is not one.
    static std::optional<int> lengthSize(const uint8_t* config, size_t size);
    // The kind of the picture whose slices the sample holds (its first slice decides).
    static Picture picture(const uint8_t* data, size_t size, int lengthSize);
    // Makes every clean random-access slice of the sample a broken-link one (BLA_W_LP), so that
    // a decoder starts over there: its pictures are not ordered after those before the splice,
    // and its undecodable leading pictures are skipped. Answers whether a slice was retyped.
    static bool markBrokenLink(uint8_t* data, size_t size, int lengthSize);
};

}  // namespace platform::media
