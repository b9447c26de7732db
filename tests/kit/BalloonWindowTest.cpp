// The balloon menu: its layout choice, placement, items, closing and presses.

#include "kit/BalloonWindow.h"

#include <QRegion>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/KitNotifications.h"
#include "kit/ScreenGeometry.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace kit {
namespace {

// The same 1920 x 1080 screen in both conventions: Qt's, with y running down, and the one the
// anchors use, with y running up from the bottom.
const QRect kReferenceScreen(0, 0, 1920, 1080);
const QRectF kScreenYUp(0, 0, 1920, 1080);

// Tags start at 100 so that they differ from the slot numbers; a test that gets 102 knows the tag
// was sent and not the index 2.
std::vector<BalloonButtonData> items(int n) {
    std::vector<BalloonButtonData> list;
    for (int i = 0; i < n; ++i) {
        BalloonButtonData item;
        item.setImageName("BT_SGUM_Global.png");
        item.setImageSize(QSizeF(38, 38));
        item.setImageTitle(QString("Item %1").arg(i));
        item.setTag(100 + i);
        list.push_back(item);
    }
    return list;
}

class RecordingBalloonDelegate : public QObject, public BalloonWindowDelegate {
public:
    bool clickedButtonInBalloon(int64_t tag) override {
        tags.push_back(tag);
        return true;
    }
    std::vector<int64_t> tags;
};

class BalloonWindowTest : public ::testing::Test {
protected:
    // The default anchor is far enough from the screen's edges that no layout is pushed aside.
    // Pending events are handled before returning, so the caller sees the final visibility and
    // geometry.
    void show(int n, int mode, QPointF anchor = QPointF(600, 800)) {
        balloon_.setListPosScreenList(mode, anchor, kScreenYUp, items(n), kReferenceScreen);
        kittest::pump();
    }
    // Looks at all slots and not just those expected to be filled, so a button left over from a
    // longer list is counted.
    int visibleButtons() const {
        int count = 0;
        for (int i = 0; i < BalloonLayout::kMaxSlots; ++i) {
            count += balloon_.button(i)->isVisible() ? 1 : 0;
        }
        return count;
    }

    // The owner is declared first so that it outlives the balloon that was built on it.
    QWidget owner_;
    BalloonWindow balloon_{&owner_};
};

// The count picks the layout and the mode settles ties: four items use layout 3 in modes 2 and 3,
// otherwise 2, and five or six use layout 4 in mode 4, otherwise 5. With no items an empty bubble
// still opens, and of 13 items only 12 are shown.
TEST_F(BalloonWindowTest, ChoosesTheLayoutByCountAndMode) {
    const struct {
        int count;
        int mode;
        int layout;
        QSize size;
        int shown;
    } kCases[] = {
        {0, 0, 0, QSize(69, 132), 0},    {2, 1, 0, QSize(69, 132), 2},
        {3, 0, 1, QSize(69, 184), 3},    {4, 2, 3, QSize(151, 132), 4},
        {4, 3, 3, QSize(151, 132), 4},   {4, 0, 2, QSize(119, 132), 4},
        {4, 1, 2, QSize(119, 132), 4},   {4, 4, 2, QSize(119, 132), 4},
        {5, 4, 4, QSize(170, 184), 5},   {6, 4, 4, QSize(170, 184), 6},
        {5, 2, 5, QSize(226, 132), 5},   {6, 0, 5, QSize(226, 132), 6},
        {7, 0, 6, QSize(170, 184), 7},   {9, 4, 6, QSize(170, 184), 9},
        {10, 0, 7, QSize(221, 184), 10}, {13, 0, 7, QSize(221, 184), 12},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, mode " << c.mode);
        const BalloonChoice choice = chooseBalloonLayout(c.count, c.mode);
        EXPECT_EQ(choice.layout, c.layout);
        EXPECT_EQ(choice.shown, c.shown);
        // One window serves all cases, so each must also replace the size, background and buttons
        // left by the case before.
        show(c.count, c.mode);
        EXPECT_EQ(balloon_.layoutInUse(), c.layout);
        EXPECT_EQ(balloon_.panel()->size(), c.size);
        EXPECT_EQ(balloon_.backgroundView()->size(), c.size);
        EXPECT_EQ(visibleButtons(), c.shown);
        EXPECT_EQ(balloon_.getBalloonMode(), c.mode);
        EXPECT_TRUE(balloon_.isVisible());
    }
}

// The window has the bubble's outline: its rounded corners are outside it, so they show what
// lies behind without a compositing window manager.
TEST_F(BalloonWindowTest, TheWindowHasTheBubblesOutline) {
    for (int count : {2, 3, 4, 6, 9, 12}) {
        SCOPED_TRACE(count);
        show(count, 0);
        const QRegion shape = balloon_.panel()->mask();
        const QSize size = balloon_.panel()->size();
        ASSERT_FALSE(shape.isEmpty());
        // A smaller bubble shown before leaves no trace in a larger one's outline.
        EXPECT_EQ(shape.boundingRect().size(), size);
        EXPECT_TRUE(shape.contains(QPoint(size.width() / 2, size.height() / 2)));
        EXPECT_FALSE(shape.contains(QPoint(0, 0)));
        EXPECT_FALSE(shape.contains(QPoint(size.width() - 1, 0)));
        // A part cut away by the mask is neither drawn nor clickable, so each button's centre has
        // to lie inside the outline.
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(shape.contains(balloon_.button(i)->geometry().center())) << i;
        }
        balloon_.close();
    }
}

TEST_F(BalloonWindowTest, TheLayoutTableHoldsItsOddities) {
    // Every title starts 37 below its button; the fourth title of layout 5 is wider.
    for (const BalloonLayout& layout : kBalloonLayouts) {
        SCOPED_TRACE(layout.bgImage);
        for (int slot = 0; slot < layout.slotCount; ++slot) {
            EXPECT_EQ(layout.titleRect(slot).y() - layout.buttonRect(slot).y(), 37);
        }
    }
    // The fourth title is 4 wider but starts 2 further left, so both titles share the centre line:
    // 70 + 42 = 72 + 40 = 112.
    EXPECT_EQ(kBalloonLayouts[5].titleRect(3), QRectF(70, 112, 84, 12));
    EXPECT_EQ(kBalloonLayouts[5].titleRect(2), QRectF(72, 59, 80, 12));
    EXPECT_STREQ(kBalloonLayouts[4].bgImage, kBalloonLayouts[6].bgImage);
}

// A four-item bubble is 119 x 132, hangs below the anchor and starts 34 to its left, then is
// pushed back inside the screen. Anchor 10 would start at -24 and becomes 0; anchor 1915 would end
// at 2000, so it starts at 1920 - 119 = 1801. The low anchor would reach 50 - 132 = -82 and stops
// at 0.
TEST_F(BalloonWindowTest, StaysInsideTheScreenRectangle) {
    const struct {
        const char* name;
        QPointF anchor;
        QRectF expectedYUp;
    } kCases[] = {
        {"10 from the left edge", QPointF(10, 800), QRectF(0, 668, 119, 132)},
        {"near the right edge", QPointF(1915, 800), QRectF(1801, 668, 119, 132)},
        {"low anchor", QPointF(600, 50), QRectF(566, 0, 119, 132)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        show(4, 0, c.anchor);
        // The panel's geometry is in Qt's y-down coordinates, so the expected rectangle is flipped
        // first: a bottom of 668 with height 132 becomes a top of 1080 - 800 = 280.
        EXPECT_EQ(balloon_.panel()->geometry(), qtRectFromYUp(c.expectedYUp, kReferenceScreen));
    }
}

TEST_F(BalloonWindowTest, AShorterListHidesTheButtonsLeftOver) {
    // All twelve slots are filled first, so the three-item list that follows has nine buttons and
    // titles to hide.
    show(12, 0);
    EXPECT_EQ(visibleButtons(), 12);
    show(3, 0);
    for (int i = 0; i < BalloonLayout::kMaxSlots; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(balloon_.button(i)->isVisible(), i < 3);
        EXPECT_EQ(balloon_.title(i)->isVisible(), i < 3);
    }
    EXPECT_EQ(balloon_.title(2)->text(), "Item 2");
    // The second slot follows the table's rule for titles, 75 + 37 = 112, and both rectangles are
    // centred on x = 34.
    EXPECT_EQ(balloon_.button(1)->geometry(), QRect(15, 75, 38, 38));
    EXPECT_EQ(balloon_.title(1)->geometry(), QRect(6, 112, 56, 12));
}

TEST_F(BalloonWindowTest, CloseHidesInFullScreenAndClosesOtherwise) {
    auto& center = platform::NotificationCenter::defaultCenter();
    const struct {
        // Each MSG_WindowFull post flips the full-screen state, so one post turns it on and two
        // turn it off again.
        int posts;
        bool onlyHidden;
    } kCases[] = {{1, true}, {2, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.posts);
        // A fresh owner and balloon for each case, because the full-screen state would otherwise
        // carry over into the next one.
        QWidget owner;
        BalloonWindow balloon(&owner);
        for (int i = 0; i < c.posts; ++i) {
            center.post(MSG_WindowFull, &owner);
        }
        EXPECT_EQ(balloon.isFullscreen(), c.onlyHidden);
        balloon.setListPosScreenList(0, QPointF(600, 800), kScreenYUp, items(2), kReferenceScreen);
        ASSERT_TRUE(balloon.panel()->isVisible());
        balloon.close();
        EXPECT_FALSE(balloon.isVisible());
        EXPECT_FALSE(balloon.panel()->isVisible());
        // Hiding also takes the alpha and the background away; closing leaves them.
        EXPECT_EQ(balloon.backgroundView()->isHidden(), c.onlyHidden);
        EXPECT_EQ(balloon.panel()->windowOpacity() == 0.0, c.onlyHidden);
    }
}

TEST_F(BalloonWindowTest, APressSendsTheTagAndADoubleClickOnlyLogs) {
    RecordingBalloonDelegate delegate;
    balloon_.setDelegate(&delegate);
    show(3, 0);
    // The point (19, 19) is the middle of a 38 x 38 button. The third item carries the tag 100 + 2
    // = 102.
    kittest::click(balloon_.button(2), QPointF(19, 19));
    EXPECT_EQ(delegate.tags, std::vector<int64_t>{102});
    EXPECT_TRUE(balloon_.isVisible());  // a press does not close the menu

    std::vector<std::string> lines;
    // The sink writes into the local `lines`, so it has to be taken out again before the test
    // ends.
    platform::Log::setSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    delegate.tags.clear();
    MyButton* first = balloon_.button(0);
    // A double click arrives as a full click, then a press marked as double, then a release. Only
    // the first click may send a tag, so 100 appears once.
    kittest::click(first, QPointF(19, 19));
    kittest::sendPress(first, QPointF(19, 19), true);
    kittest::sendRelease(first, QPointF(19, 19));
    platform::Log::setSinkForTesting({});
    // The first click of the pair is a press; the second sends no tag and writes the line.
    EXPECT_EQ(delegate.tags, std::vector<int64_t>{100});
    EXPECT_NE(std::find(lines.begin(), lines.end(), BalloonWindow::kDoubleClickLine), lines.end());
}

// The balloon starts with no delegate, so the press has nowhere to send its tag and must leave the
// menu open.
TEST_F(BalloonWindowTest, APressWithoutADelegateDoesNothing) {
    show(2, 0);
    kittest::click(balloon_.button(0), QPointF(19, 19));
    EXPECT_TRUE(balloon_.isVisible());
}

}  // namespace
}  // namespace kit
