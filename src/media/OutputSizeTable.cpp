/*
 * Answers export sizes by row number from two constant tables, one for movies and one for stills,
 * through a shared lookup that handles bad indices and null outputs.
 */
#include "media/OutputSizeTable.h"

namespace media {
namespace {

// Row 0 also carries the value 0, so a caller must look at the width or height, not the return
// value, to recognise the end of the table.
int32_t lookUp(const OutputSize_t (&table)[OutputSizeTable::kRows], int64_t index, int32_t* width,
               int32_t* height) {
    const bool inside = index >= 0 && index < OutputSizeTable::kRows;
    const OutputSize_t row = inside ? table[index] : OutputSize_t{0, 0, 0};
    if (width != nullptr) {
        *width = row.width;
    }
    if (height != nullptr) {
        *height = row.height;
    }
    return row.value;
}

}  // namespace

// Rows 0-5 are 2:1, 6-10 16:9, 11-15 4:3.
const OutputSize_t OutputSizeTable::kMovie[kRows] = {
    {5760, 2880, 0}, {3840, 1920, 0}, {2880, 1440, 1}, {1920, 960, 2},  {1440, 720, 3},
    {720, 360, 4},   {3840, 2160, 5}, {2560, 1440, 6}, {1920, 1080, 7}, {1280, 720, 8},
    {640, 360, 9},   {2880, 2160, 10}, {1920, 1440, 11}, {1440, 1080, 12}, {960, 720, 13},
    {640, 480, 14},
};

// Rows 0 to 2 form group 0, rows 3 to 12 group 1 and rows 13 to 15 group 2. A size can occur in
// several groups, as 3840 by 1920 does, so it does not identify a row.
const OutputSize_t OutputSizeTable::kStill[kRows] = {
    {3840, 1920, 0}, {3840, 2160, 0}, {2880, 2160, 0}, {7360, 3680, 1}, {3840, 1920, 1},
    {1920, 960, 1},  {1280, 640, 1},  {3840, 2160, 1}, {1920, 1080, 1}, {1280, 720, 1},
    {3840, 2880, 1}, {1920, 1440, 1}, {1280, 960, 1},  {7680, 3840, 2}, {5760, 2880, 2},
    {3840, 1920, 2},
};

int32_t OutputSizeTable::getImageSizeWidthHeight(int64_t index, int32_t* width, int32_t* height) {
    return lookUp(kMovie, index, width, height);
}

int32_t OutputSizeTable::getStillImageSizeWidthHeight(int64_t index, int32_t* width,
                                                      int32_t* height) {
    return lookUp(kStill, index, width, height);
}

}  // namespace media
