// The slider widget under the mouse: presses, drags and releases on its parts, reported to a
// recording delegate.

#include "kit/MySlider.h"

#include <QTest>
#include <QWidget>

#include <vector>

#include <gtest/gtest.h>

#include "KitTestSupport.h"

namespace kit {
namespace {

// Keeps the part flag and the slider's value for each call, at the same index in both lists. The
// value is read inside the callback, since later drag steps would overwrite it.
class RecordingSliderDelegate : public QObject, public MySliderDelegate {
public:
    void mySliderDidChangeValue(MySlider* slider, int trimMoved) override {
        calls.push_back(trimMoved);
        values.push_back(slider->doubleValue());
    }
    std::vector<int> calls;
    std::vector<double> values;
};

// Sets up a slider 200 by 40 with values 0 to 10, matching the bar from 6 to 194 in atValue. It
// starts out without setEnabled, so each test that uses the mouse has to enable it.
class MySliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.resize(300, 100);
        // Owned by the host widget through Qt's parent link, so the fixture keeps a plain pointer
        // and does not delete it.
        slider_ = new MySlider(&host_);
        slider_->setFrame(QRectF(0, 0, 200, 40));
        slider_->setMinValue(0);
        slider_->setMaxValue(10);
        slider_->setDelegate(&delegate_);
        // A child widget counts as visible only once its window is shown, and the handle tests ask
        // for visibility.
        host_.show();
        kittest::pump();
    }

    // The point of a value on the bar (6..194 for 0..10).
    static QPoint atValue(double value, int y = 20) {
        // Adding 0.5 before the cast rounds to the nearest pixel: value 8 lies at 156.4 and
        // becomes 156.
        return QPoint(static_cast<int>(6 + value / 10 * 188 + 0.5), y);
    }

    // Steps are relative to the previous point, not to the press, and each one is sent as its own
    // mouse move. The release happens where the last step ended.
    void drag(QPoint from, const std::vector<int>& steps) {
        QTest::mousePress(slider_, Qt::LeftButton, {}, from);
        QPoint at = from;
        for (int dx : steps) {
            at += QPoint(dx, 0);
            QTest::mouseMove(slider_, at);
        }
        QTest::mouseRelease(slider_, Qt::LeftButton, {}, at);
    }

    QWidget host_;
    MySlider* slider_ = nullptr;
    RecordingSliderDelegate delegate_;
};

TEST_F(MySliderTest, IgnoresTheMouseUntilEnabled) {
    slider_->setDoubleValue(5);
    // Called after the values are set and before the mouse is used, as in the other drag tests, so
    // the press meets the knob at its new place.
    slider_->setNeedsDisplay();
    drag(atValue(5), {10, 10});
    // The same drag that is ignored here reports 0, the number for the knob, once the slider is
    // enabled.
    EXPECT_TRUE(delegate_.calls.empty());
    EXPECT_EQ(slider_->rawValue(), 5);
    slider_->setEnabled(true);
    drag(atValue(5), {10});
    EXPECT_EQ(delegate_.calls, std::vector<int>{0});
}

TEST_F(MySliderTest, DraggingTheKnobMovesTheValueByTheMouseMovement) {
    slider_->setEnabled(true);
    slider_->setDoubleValue(5);
    slider_->setNeedsDisplay();
    // The value follows the distance since the last event: 47 of 188 pixels is a quarter of the
    // range, so it goes 5, 7.5, 2.5.
    drag(atValue(5), {47, -94});  // +2.5, then -5
    EXPECT_EQ(delegate_.calls, (std::vector<int>{0, 0}));
    EXPECT_NEAR(slider_->rawValue(), 2.5, 1e-9);
    // Widget geometry is in whole pixels, hence the tolerance of one.
    EXPECT_NEAR(slider_->knob()->geometry().center().x(), atValue(2.5).x(), 1.0);
}

TEST_F(MySliderTest, StepsInsideOneStepDoNotReport) {
    slider_->setEnabled(true);
    slider_->setScale(1.0);
    slider_->setDoubleValue(5);
    slider_->setNeedsDisplay();
    // All five steps together reach about 6.06, which still rounds to 6, so there is no second
    // call.
    drag(atValue(5), {4, 4, 4, 4, 4});  // 0.21 each: the third crosses 5.5
    EXPECT_EQ(delegate_.calls, std::vector<int>{0});
    EXPECT_DOUBLE_EQ(delegate_.values.front(), 6.0);
}

TEST_F(MySliderTest, AClickOnTheBarBringsTheKnobToThePress) {
    slider_->setEnabled(true);
    slider_->setDoubleValue(0);
    slider_->setNeedsDisplay();
    const QPoint press = atValue(8, 22);
    QTest::mousePress(slider_, Qt::LeftButton, {}, press);
    // The knob is at the far left, so the press at x = 156 lands on the bar itself. The knob jumps
    // there without any mouse move.
    EXPECT_EQ(slider_->pressedItem(), kPartBar);
    QTest::mouseRelease(slider_, Qt::LeftButton, {}, press);
    EXPECT_EQ(delegate_.calls, std::vector<int>{0});
    // The press pixel 156 stands for (156 - 6) / 188 * 10 = 7.98, not exactly 8.
    EXPECT_NEAR(slider_->rawValue(), 8, 0.05);
    EXPECT_EQ(slider_->pressedItem(), kPartNone);
}

TEST_F(MySliderTest, TrimHandlesReportOneAndStopAtEachOther) {
    slider_->setHasTrim(true);
    slider_->setTrimStart(2.5);
    slider_->setTrimEnd(7.5);
    slider_->setDoubleValue(5);
    slider_->setEnabled(true);  // fits the height: 2 x 16 + 4
    slider_->setNeedsDisplay();
    ASSERT_EQ(slider_->height(), 40);
    ASSERT_TRUE(slider_->startHandle()->isVisible());
    const QPoint startHandle = slider_->startHandle()->geometry().center();
    // The first step moves the start trim from 2.5 to 5. The second would carry it past 15 and
    // stops at the end trim, 7.5. Both steps change the trim, so both are reported, with 1 instead
    // of the knob's 0.
    drag(startHandle, {47, 200});
    EXPECT_EQ(delegate_.calls, (std::vector<int>{1, 1}));
    EXPECT_DOUBLE_EQ(slider_->trimStart(), 7.5);
    // Both trims now share the value 7.5, but the handles stand on opposite sides of it, so the
    // end handle can still be gripped.
    const QPoint endHandle = slider_->endHandle()->geometry().center();
    drag(endHandle, {300});
    EXPECT_DOUBLE_EQ(slider_->trimEnd(), 10);
    EXPECT_GE(slider_->trimStart(), slider_->minValue());
}

TEST_F(MySliderTest, WithoutTrimTheHandlesAreHiddenAndNeverHit) {
    slider_->setEnabled(true);
    slider_->setDoubleValue(5);
    slider_->setNeedsDisplay();
    EXPECT_FALSE(slider_->startHandle()->isVisible());
    EXPECT_FALSE(slider_->setMySliderTrimEnd("PT_TRIM_Start.png", "PT_TRIM_End.png"));
    // The first two points are where the handles would stand at the ends of the bar, the other two
    // where they would stand for trims at 2.5 and 7.5.
    for (const QPoint p : {QPoint(3, 10), QPoint(197, 10), QPoint(50, 10), QPoint(150, 10)}) {
        QTest::mousePress(slider_, Qt::LeftButton, {}, p);
        EXPECT_NE(slider_->pressedItem(), kPartTrimStart);
        EXPECT_NE(slider_->pressedItem(), kPartTrimEnd);
        QTest::mouseRelease(slider_, Qt::LeftButton, {}, p);
    }
}

TEST_F(MySliderTest, APressOutsideEveryPartReportsZeroAtEachDragStep) {
    slider_->setEnabled(true);
    slider_->setDoubleValue(5);
    slider_->setNeedsDisplay();
    // At y = 2 and x = 30 the press is above the bar and away from the knob. The delegate still
    // hears of each of the three moves, although the value remains 5.
    drag(QPoint(30, 2), {5, 5, 5});
    EXPECT_EQ(delegate_.calls, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(slider_->rawValue(), 5);
}

TEST_F(MySliderTest, BookmarksBeyondTheRangeSitAtTheBarEnds) {
    // A mark outside 0..10 is moved to the nearer end and not left out: centred on 6 and on 194,
    // with 7 pixels to each side.
    MyCustomView* low = slider_->addAutoMovePoint(-3);
    MyCustomView* high = slider_->addAutoMovePoint(42);
    EXPECT_EQ(low->geometry(), QRect(-1, 13, 14, 14));
    EXPECT_EQ(high->geometry(), QRect(187, 13, 14, 14));
    slider_->setMaxValue(0);  // an empty range places marks at the left end
    MyCustomView* area = slider_->addTrackAreaEnd(0, 5);
    EXPECT_EQ(area->geometry().x(), 6);
}

}  // namespace
}  // namespace kit
