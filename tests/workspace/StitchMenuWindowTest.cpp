// The Stitch page's File menu: placement, tags, no delegate, closing in and out of full screen.

#include "workspace/StitchMenuWindow.h"

#include <vector>

#include <gtest/gtest.h>

#include <QTest>

#include "../kit/KitTestSupport.h"
#include "kit/KitNotifications.h"
#include "kit/ScreenGeometry.h"
#include "platform/NotificationCenter.h"

namespace workspace {
namespace {

// Opens the menu over a fixed 1920x1080 screen, so the expected positions do not depend on the
// machine's display, and drives it with simulated clicks, keys and full-screen notices. Anchors
// and visible frames count y upward from the bottom of the screen, while the panel's geometry is
// Qt's, counted downward. Each test first places the menu with setPositionScreen, which also shows
// it, and then looks at the panel, the background view or the tags that reached the delegate.
const QRect kReferenceScreen(0, 0, 1920, 1080);

class RecordingMenuDelegate : public QObject, public StitchMenuWindowDelegate {
public:
    bool clickedButtonInMenu(long tag) override {
        tags.push_back(tag);
        return true;
    }
    std::vector<long> tags;
};

TEST(StitchMenuWindow, HangsBelowTheAnchorInsideTheVisibleFrame) {
    QWidget owner;
    StitchMenuWindow menu(&owner);
    const QRectF visible(0, 40, 1920, 1000);  // a dock below, a menu bar above
    const struct {
        const char* name;
        QPointF anchor;
        // The panel starts 25 left of the anchor with its top edge on it: 500 - 25 = 475 and 900 -
        // 130 = 770. Then it is pushed into the visible frame: 10 - 25 = -15 becomes 0, 1900 gives
        // at most 1920 - 180 = 1740, and 100 - 130 = -30 becomes 40, the top of the dock.
        QRectF expected;
    } kCases[] = {
        {"free", QPointF(500, 900), QRectF(475, 770, 180, 130)},
        {"10 from the left edge", QPointF(10, 900), QRectF(0, 770, 180, 130)},
        {"near the right edge", QPointF(1900, 900), QRectF(1740, 770, 180, 130)},
        {"near the bottom", QPointF(500, 100), QRectF(475, 40, 180, 130)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        menu.setPositionScreen(c.anchor, visible, kReferenceScreen);
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(menu.panel()->geometry(), kit::qtRectFromYUp(c.expected, kReferenceScreen));
        EXPECT_TRUE(menu.backgroundView()->isVisible());
    }
}

TEST(StitchMenuWindow, ButtonsSendTheirTagsAndNothingWithoutADelegate) {
    QWidget owner;
    StitchMenuWindow menu(&owner);
    menu.setPositionScreen(QPointF(500, 900), QRectF(0, 0, 1920, 1080), kReferenceScreen);
    // Clicks with no delegate must do no harm and must not be kept for later: the list at the end
    // holds the second round's five tags only.
    for (int i = 0; i < StitchMenuWindow::kButtons; ++i) {
        kittest::click(menu.button(i), QPointF(90, 13));
    }
    RecordingMenuDelegate delegate;
    menu.setDelegate(&delegate);
    for (int i = 0; i < StitchMenuWindow::kButtons; ++i) {
        // Five rows of 26 fill the panel's height of 130, and the click at (90, 13) hits the
        // middle of a row.
        EXPECT_EQ(menu.button(i)->geometry(), QRect(0, 26 * i, 180, 26));
        kittest::click(menu.button(i), QPointF(90, 13));
    }
    EXPECT_EQ(delegate.tags, (std::vector<long>{0, 1, 2, 3, 4}));
}

// Escape closes the menu whichever window has the keyboard: the menu's or the page's under it.
TEST(StitchMenuWindow, EscapeClosesTheMenu) {
    QWidget owner;
    owner.show();
    StitchMenuWindow menu(&owner);
    for (QWidget* target : {static_cast<QWidget*>(&owner), static_cast<QWidget*>(menu.panel())}) {
        SCOPED_TRACE(target == &owner ? "page" : "menu");
        // Opened again in each round, because the round before ended with the menu closed.
        menu.setPositionScreen(QPointF(500, 900), QRectF(0, 0, 1920, 1080), kReferenceScreen);
        ASSERT_TRUE(menu.panel()->isVisible());
        QTest::keyClick(target, Qt::Key_A);
        EXPECT_TRUE(menu.panel()->isVisible()) << "other keys leave it open";
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(menu.panel()->isVisible());
        EXPECT_FALSE(menu.isVisible());
    }
}

TEST(StitchMenuWindow, ClosingInFullScreenOnlyHides) {
    const struct {
        // Each post flips the full-screen state, so one post means full screen and two mean back
        // in the window.
        int posts;
        bool onlyHidden;
    } kCases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.posts);
        QWidget owner;
        // Must exist before the posts below, as it learns of full screen only from them.
        StitchMenuWindow menu(&owner);
        for (int i = 0; i < c.posts; ++i) {
            platform::NotificationCenter::defaultCenter().post(kit::MSG_WindowFull);
        }
        menu.setPositionScreen(QPointF(500, 900), QRectF(0, 0, 1920, 1080), kReferenceScreen);
        menu.close();
        EXPECT_FALSE(menu.isVisible());
        EXPECT_FALSE(menu.panel()->isVisible());
        // Closed in full screen, the background view is hidden and the panel made fully
        // transparent as well. isHidden() reports an explicit hide; isVisible() would also be
        // false merely because a parent is not shown.
        EXPECT_EQ(menu.backgroundView()->isHidden(), c.onlyHidden);
        EXPECT_EQ(menu.panel()->windowOpacity() == 0.0, c.onlyHidden);
    }
}

}  // namespace
}  // namespace workspace
