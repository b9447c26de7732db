// Placing a floating panel beside its owner and moving it by its title strip.

#include "kit/FloatingPanel.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "KitTestSupport.h"

namespace {

TEST(FloatingPanel, StandsLeftOfTheOwnerInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    // The point is (owner left - panel width, owner bottom - panel height), then kept on the
    // screen. The wider panel gives 600 - 354 = 246 and 800 - 300 = 500. On the offset screen 2000
    // - 318 = 1682 lies left of the screen's edge at 1920, so x becomes 1920 and not 0, while y
    // stays 500 - 162 = 338.
    const struct {
        const char* name;
        QRect owner;
        QSize panel;
        QRect screen;
        QPoint expected;
    } kCases[] = {
        {"free", QRect(600, 200, 800, 600), QSize(318, 162), screen, QPoint(282, 638)},
        {"owner at the screen's left edge", QRect(0, 200, 800, 600), QSize(318, 162), screen,
         QPoint(0, 638)},
        {"owner left edge at 200", QRect(200, 200, 800, 600), QSize(318, 162), screen,
         QPoint(0, 638)},
        {"owner below the screen's bottom", QRect(600, 600, 800, 500), QSize(318, 162), screen,
         QPoint(282, 918)},
        {"wider effect panel", QRect(600, 200, 800, 600), QSize(354, 300), screen,
         QPoint(246, 500)},
        {"offset screen", QRect(2000, 100, 600, 400), QSize(318, 162), QRect(1920, 0, 1280, 1024),
         QPoint(1920, 338)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::floatingPanelPosition(c.owner, c.panel, c.screen), c.expected);
    }
}

class TitleStripDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a frame the window's pos() is also the corner of its contents, so strip and
        // press coordinates start from the same point.
        window_.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        window_.setGeometry(300, 300, 318, 162);
        window_.show();
        kittest::pump();
    }

    QWidget window_;
};

TEST_F(TitleStripDragTest, MovesOnlyAfterAPressInsideTheStrip) {
    // The presses probe the strip's edges. A strip from y 2 with height 22 covers rows 2 to 23, so
    // a press at y 1 misses it; one from y 0 with height 24 still takes row 23, its last.
    const struct {
        const char* name;
        QRect strip;
        QPoint press;
        bool moves;
    } kCases[] = {
        {"inside (0, 2, 318, 22)", QRect(0, 2, 318, 22), QPoint(100, 10), true},
        {"below the strip", QRect(0, 2, 318, 22), QPoint(100, 60), false},
        {"above a strip that starts at 2", QRect(0, 2, 318, 22), QPoint(100, 1), false},
        {"inside (0, 0, 354, 22)", QRect(0, 0, 354, 22), QPoint(300, 0), true},
        {"inside (0, 0, 318, 24)", QRect(0, 0, 318, 24), QPoint(5, 23), true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Earlier cases may have moved the window by (15, 7), so each one starts again from the
        // same place.
        window_.move(300, 300);
        kittest::pump();
        // Lives for one pass of the loop, so the strip of one case does not act on the next.
        kit::TitleStripDrag drag(&window_, c.strip);
        const QPoint start = window_.pos();
        QTest::mousePress(&window_, Qt::LeftButton, {}, c.press);
        EXPECT_EQ(drag.isArmed(), c.moves);
        QTest::mouseMove(&window_, c.press + QPoint(15, 7));
        QTest::mouseRelease(&window_, Qt::LeftButton, {}, c.press + QPoint(15, 7));
        // The release has to disarm the drag, and a press outside the strip must not have armed
        // it.
        EXPECT_FALSE(drag.isArmed());
        EXPECT_EQ(window_.pos(), c.moves ? start + QPoint(15, 7) : start);
    }
}

TEST_F(TitleStripDragTest, ReachesPressesThatAChildIgnores) {
    // A plain QWidget ignores mouse presses, and Qt then offers them to the parent in the parent's
    // coordinates. The press at (50, 5) in the title arrives as (50, 7) in the window, inside the
    // strip's rows 2 to 23. The release takes the same way up and disarms the drag.
    auto* title = new QWidget(&window_);
    title->setGeometry(0, 2, 318, 22);
    title->show();
    kit::TitleStripDrag drag(&window_, QRect(0, 2, 318, 22));
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_TRUE(drag.isArmed());
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_FALSE(drag.isArmed());
}

}  // namespace
