#pragma once
// The player's one project record: what a stitching project saves (inputs with their trim and
// calibration, the output settings and the picture settings). Texts are owned strings; an empty
// string means "none". Times are seconds x 1,000,000 over 1,000,000 (larger ones over 1000).
// Thread rule: main thread only.

#include <cstdint>
#include <string>

namespace media {

struct ProjectRational_t {
    uint32_t nume = 0;
    uint32_t deno = 0;
    double seconds() const { return deno == 0 ? 0.0 : static_cast<double>(nume) / deno; }
};

struct ProjectSignedRational_t {
    int32_t nume = 0;
    int32_t deno = 0;
    double value() const { return deno == 0 ? 0.0 : static_cast<double>(nume) / deno; }
};

// A picture setting as stored: enable in the low half, value in the high half.
struct EffectWord_t {
    uint16_t enable = 0;
    uint16_t value = 0;
    uint32_t word() const { return static_cast<uint32_t>(enable) | static_cast<uint32_t>(value) << 16; }
    static EffectWord_t fromWord(uint32_t word) {
        return {static_cast<uint16_t>(word & 0xFFFF), static_cast<uint16_t>(word >> 16)};
    }
};

struct ProjectInput_t {
    std::string path;
    ProjectRational_t start{0, 1000000};
    ProjectRational_t duration{0, 1000000};
    ProjectRational_t distance{1000, 1000};
    ProjectSignedRational_t pan{0, 1000};
    ProjectSignedRational_t tilt{0, 1000};
    ProjectSignedRational_t roll{0, 1000};
};

struct ProjectFileData_t {
    int32_t orderFlag = 0;  // 1 asks for "M" at byte 34; after a read, the letter's code
    uint8_t inputCount = 0;
    uint8_t formatMarker = 0;
    uint8_t version = 0;
    std::string outputPath;
    uint32_t sizeIndex = 0;
    uint32_t audio = 99;  // 99: not chosen yet
    uint32_t uploadTarget = 1;
    ProjectRational_t trimStart{0, 1000000};
    ProjectRational_t trimEnd{0, 1000000};
    EffectWord_t sharpness{0, 5};
    EffectWord_t contrast{1, 50};
    EffectWord_t brightness{1, 50};
    EffectWord_t saturation{1, 50};
    uint32_t blending = 1;
    uint32_t expander = 1;
    uint32_t direction = 0;
    uint32_t reverse = 0;
    uint32_t littleplanet = 0;  // not stored in the file
    ProjectSignedRational_t stitchposition{0, 100};
    uint32_t uploadType = 0;
    std::string uploadTitle;
    std::string uploadDescription;
    ProjectInput_t inputs[2];
};

}  // namespace media
