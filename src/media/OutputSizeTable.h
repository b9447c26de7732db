#pragma once
// The fixed export sizes: sixteen rows {width, height, third value} for movies (a running code)
// and for stills (the group the output dialogs offer together). Indices outside 0 to 15 answer
// a zero size, which ends the dialogs' walk through a table.

#include <cstdint>

namespace media {

struct OutputSize_t {
    int32_t width;
    int32_t height;
    int32_t value;
};

class OutputSizeTable {
public:
    static constexpr int kRows = 16;

    // getImageSize:width:height: and getStillImageSize:width:height:
    static int32_t getImageSizeWidthHeight(int64_t index, int32_t* width, int32_t* height);
    static int32_t getStillImageSizeWidthHeight(int64_t index, int32_t* width, int32_t* height);

    static const OutputSize_t kMovie[kRows];
    static const OutputSize_t kStill[kRows];
};

}  // namespace media
