/*
 * Expands a compile-time table of camera resolutions into WiFiViewData values, in table order. The
 * table holds title keys rather than titles, because the text depends on the language at run time;
 * each key is looked up while its row is copied. A row's size code has meaning only together with
 * its camera and capture mode.
 */
#include "camerapages/WiFiViewData.h"

#include <iterator>

#include "camerapages/WiFiCameraCodes.h"
#include "kit/KitStrings.h"

namespace camerapages {

namespace {

// The index is an identifier with gaps, not a position: index 10 stands at position 8. The format
// follows the picture's shape (0 square, 1 and 2 two to one, 3 wide, 4 four to three), so a
// two-to-one size alone does not settle it. Photo rows have 0 fps. Size codes repeat: for
// kCamera430, 8 is both the 3840 x 2160 movie and the 5520 x 2760 photo, so a code cannot serve as
// a key.
struct Row {
    int64_t index;
    int64_t camera;
    int32_t capture;
    int32_t lens;
    int32_t format;
    int width;
    int height;
    int64_t fps;
    const char* titleKey;
    int64_t sizeCode;
};

// The 9-megapixel photo of the two-lens camera is 3526 wide, not 3528.
constexpr Row kRows[] = {
    {0, kCamera430, kCapMovie, kCamVR, 2, 3840, 1920, 24, "STR_size_3840_24", 17},
    {1, kCamera430, kCapMovie, kCamVR, 1, 3840, 1920, 15, "STR_size_3840_15", 18},
    {2, kCamera430, kCapMovie, kCamVR, 1, 1920, 960, 30, "STR_size_960_30", 19},
    {3, kCamera430, kCapMovie, kCamDome, 0, 2880, 2880, 24, "STR_size_2880_24", 1},
    {4, kCamera430, kCapMovie, kCamDome, 0, 1920, 1920, 30, "STR_size_1920_30", 3},
    {5, kCamera430, kCapMovie, kCamFront, 3, 3840, 2160, 30, "STR_size_4k_30", 8},
    {6, kCamera430, kCapMovie, kCamFront, 3, 1920, 1080, 60, "STR_size_fhd_60fps", 9},
    {7, kCamera430, kCapMovie, kCamFront, 3, 1280, 720, 60, "STR_size_hd_60fps", 13},
    {10, kCamera430, kCapPhoto, kCamVR, 1, 7360, 3680, 0, "STR_size_27m", 6},
    {11, kCamera430, kCapPhoto, kCamVR, 1, 5520, 2760, 0, "STR_size_15m", 8},
    {12, kCamera430, kCapPhoto, kCamVR, 2, 5520, 2760, 0, "STR_size_15m_global", 7},
    {13, kCamera430, kCapPhoto, kCamVR, 2, 7360, 3680, 0, "STR_size_27m_global", 5},
    {14, kCamera430, kCapPhoto, kCamDome, 0, 3680, 3680, 0, "STR_size_13m_11", 9},
    {15, kCamera430, kCapPhoto, kCamFront, 4, 3526, 2644, 0, "STR_size_9m", 10},
    {16, kCamera430, kCapPhoto, kCamFront, 3, 3840, 2160, 0, "STR_size_8m", 1},
    {20, kCamera420, kCapMovie, kCamDome, 0, 2880, 2880, 30, "STR_size_2880_30", 0},
    {21, kCamera420, kCapMovie, kCamDome, 0, 2048, 2048, 30, "STR_size_2048_30", 2},
    {22, kCamera420, kCapMovie, kCamDome, 0, 1440, 1440, 60, "STR_size_1440_60", 4},
    {23, kCamera420, kCapMovie, kCamDome, 0, 1072, 1072, 60, "STR_size_1072_60", 6},
    {24, kCamera420, kCapMovie, kCamFront, 3, 3840, 2160, 30, "STR_size_4k_30", 8},
    {25, kCamera420, kCapMovie, kCamFront, 3, 1920, 1080, 60, "STR_size_fhd_60fps", 9},
    {26, kCamera420, kCapMovie, kCamFront, 3, 1280, 720, 60, "STR_size_hd_60fps", 13},
    {27, kCamera420, kCapMovie, kCamFront, 3, 848, 480, 60, "STR_size_848_60", 15},
    {28, kCamera420, kCapPhoto, kCamDome, 0, 2880, 2880, 0, "STR_size_8m_11", 1},
    {29, kCamera420, kCapPhoto, kCamFront, 4, 2304, 1728, 0, "STR_size_4m", 3},
    {30, kCamera420, kCapPhoto, kCamFront, 3, 1920, 1080, 0, "STR_size_2m", 4},
    {40, kCamera410, kCapMovie, kCamDome, 0, 1440, 1440, 30, "STR_size_1440_30", 5},
    {41, kCamera410, kCapMovie, kCamFront, 3, 1920, 1080, 30, "STR_size_fhd_30fps", 10},
    {42, kCamera410, kCapMovie, kCamFront, 4, 1280, 960, 50, "STR_size_960_50fps", 11},
    {43, kCamera410, kCapMovie, kCamFront, 3, 1280, 720, 60, "STR_size_hd_60fps", 13},
    {44, kCamera410, kCapMovie, kCamFront, 3, 848, 480, 60, "STR_size_848_60", 15},
    {45, kCamera410, kCapPhoto, kCamDome, 0, 3200, 3200, 0, "STR_size_10m_11", 0},
    {46, kCamera410, kCapPhoto, kCamFront, 4, 2560, 1920, 0, "STR_size_5m", 2},
    {47, kCamera410, kCapPhoto, kCamFront, 3, 1920, 1080, 0, "STR_size_2m", 4},
};

}  // namespace

// The titles are fixed at this call, so a later change of language needs a new table. A holder of
// pointers to the rows must not let the vector grow afterwards, since that would move them.
std::vector<WiFiViewData> WiFiViewData::initWifiViewData() {
    std::vector<WiFiViewData> rows;
    rows.reserve(std::size(kRows));
    for (const Row& r : kRows) {
        rows.emplace_back(r.index, r.camera, r.capture, r.lens, r.format, QSizeF(r.width, r.height),
                          r.fps, kit::KitStrings::localized(QString::fromLatin1(r.titleKey)),
                          r.sizeCode);
    }
    return rows;
}

}  // namespace camerapages
