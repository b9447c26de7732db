#pragma once
// The eight fixed layouts of the balloon menu (background, size, anchor offset, button and title
// rectangles; origin at the balloon's top-left corner, y downward) and the choice of a layout by
// the number of items and the menu's mode. Constant data and pure functions.

#include <QRectF>
#include <QSizeF>

namespace kit {

struct BalloonLayout {
    static constexpr int kMaxSlots = 12;
    static constexpr int kCount = 8;
    static constexpr int kButtonSide = 38;
    static constexpr int kTitleHeight = 12;

    struct Title {
        int x;
        int y;
        int width;
    };
    struct Origin {
        int x;
        int y;
    };

    const char* bgImage;
    int width;
    int height;
    int anchorOffset;
    int slotCount;
    Origin buttons[kMaxSlots];
    Title titles[kMaxSlots];

    QSizeF size() const { return QSizeF(width, height); }
    QRectF buttonRect(int slot) const;
    QRectF titleRect(int slot) const;
};

extern const BalloonLayout kBalloonLayouts[BalloonLayout::kCount];

// Menu modes that change the choice.
inline constexpr int kBalloonModeProjection = 2;
inline constexpr int kBalloonModeViewDirection = 3;
inline constexpr int kBalloonModeWhiteBalance = 4;

struct BalloonChoice {
    int layout;
    int shown;  // items given buttons
};
BalloonChoice chooseBalloonLayout(int itemCount, int mode);

}  // namespace kit
