/*
 * Holds the balloon menu's geometry as a table and picks a row of it. chooseBalloonLayout turns an
 * item count and a mode into a row index and a number of items to show; buttonRect and titleRect
 * then give the rectangles of one slot of that row. The returned index is a position in
 * kBalloonLayouts, so reordering the rows means changing the numbers there too. Slots run down a
 * column before moving right.
 */
#include "kit/BalloonLayout.h"

#include <algorithm>

namespace kit {

// clang-format off
const BalloonLayout kBalloonLayouts[BalloonLayout::kCount] = {
    {"BG_BLN_1x2.png", 69, 132, 34, 2,
     {{15, 22}, {15, 75}},
     {{6, 59, 56}, {6, 112, 56}}},
    {"BG_BLN_1x3.png", 69, 184, 34, 3,
     {{15, 22}, {15, 75}, {15, 128}},
     {{6, 59, 56}, {6, 112, 56}, {6, 165, 56}}},
    {"BG_BLN_2x2.png", 119, 132, 34, 4,
     {{15, 22}, {15, 75}, {65, 22}, {65, 75}},
     {{10, 59, 48}, {10, 112, 48}, {60, 59, 48}, {60, 112, 48}}},
    {"BG_BLN_2x2_Big.png", 151, 132, 42, 4,
     {{23, 22}, {23, 75}, {89, 22}, {89, 75}},
     {{4, 59, 76}, {4, 112, 76}, {68, 59, 80}, {68, 112, 80}}},
    {"BG_BLN_3x3.png", 170, 184, 34, 6,
     {{31, 22}, {31, 75}, {31, 128}, {105, 22}, {105, 75}, {105, 128}},
     {{8, 59, 84}, {8, 112, 84}, {8, 165, 84}, {82, 59, 84}, {82, 112, 84}, {82, 165, 84}}},
    {"BG_BLN_2x3.png", 226, 132, 42, 6,
     {{23, 22}, {23, 75}, {93, 22}, {93, 75}, {165, 22}, {165, 75}},
     {{2, 59, 76}, {2, 112, 76}, {72, 59, 80}, {70, 112, 84}, {145, 59, 80}, {145, 112, 80}}},
    {"BG_BLN_3x3.png", 170, 184, 34, 9,
     {{15, 22}, {15, 75}, {15, 128}, {65, 22}, {65, 75}, {65, 128}, {115, 22}, {115, 75},
      {115, 128}},
     {{10, 59, 48}, {10, 112, 48}, {10, 165, 48}, {60, 59, 48}, {60, 112, 48}, {60, 165, 48},
      {110, 59, 48}, {110, 112, 48}, {110, 165, 48}}},
    {"BG_BLN_4x3.png", 221, 184, 34, 12,
     {{15, 22}, {15, 75}, {15, 128}, {65, 22}, {65, 75}, {65, 128}, {115, 22}, {115, 75},
      {115, 128}, {165, 22}, {165, 75}, {165, 128}},
     {{10, 59, 48}, {10, 112, 48}, {10, 165, 48}, {60, 59, 48}, {60, 112, 48}, {60, 165, 48},
      {110, 59, 48}, {110, 112, 48}, {110, 165, 48}, {160, 59, 48}, {160, 112, 48},
      {160, 165, 48}}},
};
// clang-format on

QRectF BalloonLayout::buttonRect(int slot) const {
    // Rows list only their own slots and the rest of the arrays is zero, so a slot past slotCount
    // gets an empty rectangle rather than a 38 x 38 one at the corner.
    if (slot < 0 || slot >= slotCount) {
        return QRectF();
    }
    return QRectF(buttons[slot].x, buttons[slot].y, kButtonSide, kButtonSide);
}

QRectF BalloonLayout::titleRect(int slot) const {
    if (slot < 0 || slot >= slotCount) {
        return QRectF();
    }
    return QRectF(titles[slot].x, titles[slot].y, titles[slot].width, kTitleHeight);
}

BalloonChoice chooseBalloonLayout(int n, int mode) {
    n = std::max(n, 0);
    if (n <= 2) {
        return {0, n};
    }
    if (n == 3) {
        return {1, 3};
    }
    if (n == 4) {
        // Both modes take the wider row 3, with titles 76 to 80 wide against 48 in row 2.
        const bool big = mode == kBalloonModeProjection || mode == kBalloonModeViewDirection;
        return {big ? 3 : 2, 4};
    }
    if (n <= 6) {
        // White balance gets two columns of three, other modes three columns of two; with five
        // items the sixth slot stays empty.
        return {mode == kBalloonModeWhiteBalance ? 4 : 5, n};
    }
    if (n <= 9) {
        return {6, n};
    }
    // Ten or eleven items fill only that many of the twelve slots.
    return {7, std::min(n, BalloonLayout::kMaxSlots)};
}

}  // namespace kit
