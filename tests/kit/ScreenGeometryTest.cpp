// Turning y-up screen frames into Qt's top-left coordinates and back.

#include "kit/ScreenGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenGeometry, ConvertsFramesBothWays) {
    const struct {
        const char* name;
        QRect screen;
        QRectF yUp;
        // The y-up origin is the screen's bottom-left corner, so Qt's y is screen top + screen
        // height - y - height. For the offset screen that is 100 + 1024 - 24 - 132 = 968, and x is
        // 1920 + 10 = 1930.
        QRect qt;
    } kCases[] = {
        {"bottom-left corner", QRect(0, 0, 1920, 1080), QRectF(0, 0, 100, 50),
         QRect(0, 1030, 100, 50)},
        {"top-left corner", QRect(0, 0, 1920, 1080), QRectF(0, 1030, 100, 50),
         QRect(0, 0, 100, 50)},
        {"middle", QRect(0, 0, 1920, 1080), QRectF(300, 400, 318, 162), QRect(300, 518, 318, 162)},
        {"offset screen", QRect(1920, 100, 1280, 1024), QRectF(10, 24, 69, 132),
         QRect(1930, 968, 69, 132)},
        {"below the screen", QRect(0, 0, 800, 600), QRectF(0, -20, 10, 10), QRect(0, 610, 10, 10)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::qtRectFromYUp(c.yUp, c.screen), c.qt);
        EXPECT_EQ(kit::yUpFromQtRect(c.qt, c.screen), c.yUp);
    }
}

TEST(ScreenGeometry, RoundsFractionalFramesToWholePixels) {
    const QRect screen(0, 0, 1000, 1000);
    // The top is 1000 - 20.6 - 50.2 = 929.2, which becomes 929; the width 99.5 rounds up to 100.
    EXPECT_EQ(kit::qtRectFromYUp(QRectF(10.4, 20.6, 99.5, 50.2), screen), QRect(10, 929, 100, 50));
}

TEST(ScreenGeometry, ConvertsPoints) {
    const QRect screen(0, 50, 800, 600);
    // A point has no height to subtract: y-up 0 is the bottom edge, 50 + 600 = 650.
    EXPECT_EQ(kit::qtPointFromYUp(QPointF(10, 0), screen), QPoint(10, 650));
    EXPECT_EQ(kit::qtPointFromYUp(QPointF(10, 600), screen), QPoint(10, 50));
    EXPECT_EQ(kit::yUpFromQtPoint(QPointF(10, 650), screen), QPointF(10, 0));
    // The y-up frame is relative to its own screen, so the offset of 50 disappears.
    EXPECT_EQ(kit::yUpScreenFrame(screen), QRectF(0, 0, 800, 600));
}

}  // namespace
