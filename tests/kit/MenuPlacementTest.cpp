// Where the balloon menu and the frame popup stand (y-up screen coordinates).

#include "kit/MenuPlacement.h"

#include <gtest/gtest.h>

namespace {

// With y pointing up, a rectangle's y is its lower edge, so 0 is the bottom of the screen.
const QRectF kScreen(0, 0, 1920, 1080);

TEST(MenuPlacement, BalloonHangsBelowTheAnchorInsideTheScreen) {
    // The frame starts at x = anchor - offset and y = anchor - height: 500 - 34 = 466 and 900 -
    // 132 = 768. It is then pushed inside on three sides: 10 - 34 becomes 0, the right edge gives
    // 1920 - 221 = 1699, and 100 - 184 becomes 0. The top is left alone.
    const struct {
        const char* name;
        QPointF anchor;
        QSizeF size;
        double offset;
        QRectF expected;
    } kCases[] = {
        {"free", QPointF(500, 900), QSizeF(69, 132), 34, QRectF(466, 768, 69, 132)},
        {"wide layout offset", QPointF(500, 900), QSizeF(151, 132), 42, QRectF(458, 768, 151, 132)},
        {"10 from the left edge", QPointF(10, 900), QSizeF(69, 132), 34, QRectF(0, 768, 69, 132)},
        {"near the right edge", QPointF(1910, 900), QSizeF(221, 184), 34,
         QRectF(1699, 716, 221, 184)},
        {"low anchor", QPointF(500, 100), QSizeF(170, 184), 34, QRectF(466, 0, 170, 184)},
        {"top not tested", QPointF(500, 1300), QSizeF(69, 132), 34, QRectF(466, 1168, 69, 132)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::balloonFrame(c.anchor, c.size, c.offset, kScreen), c.expected);
    }
}

TEST(MenuPlacement, PopupStandsCentredAboveTheAnchorInsideTheScreen) {
    const QSizeF size(396, 154);
    // Here x = 600 - 396 / 2 = 402 and y = 300 + 10 = 310. The limits come from the given screen,
    // not from zero: on the offset one 120 - 198 = -78 becomes 100.
    const struct {
        const char* name;
        QPointF anchor;
        QRectF screen;
        QRectF expected;
    } kCases[] = {
        {"free", QPointF(600, 300), kScreen, QRectF(402, 310, 396, 154)},
        {"nearer than half the width to the left", QPointF(100, 300), kScreen,
         QRectF(0, 310, 396, 154)},
        {"near the right edge", QPointF(1900, 300), kScreen, QRectF(1524, 310, 396, 154)},
        {"below the bottom", QPointF(600, -50), kScreen, QRectF(402, 0, 396, 154)},
        {"offset screen", QPointF(120, 300), QRectF(100, 40, 800, 600), QRectF(100, 310, 396, 154)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::popupFrame(c.anchor, size, c.screen), c.expected);
    }
}

}  // namespace
