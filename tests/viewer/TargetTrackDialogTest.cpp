// The target-tracking panel: the button codes its delegate receives, the guide and time lines of
// each status, the time formatter's cut-off hundredths, no delegate, swallowed keys and the place
// beside the owner.

#include "viewer/TargetTrackDialog.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "kit/TimeText.h"

namespace viewer {
namespace {

// Logs codes and parameters in order. Tests compare the whole list, so an extra call fails as
// surely as a wrong one.
class CodeRecorder : public TargetTrackDialogDelegate {
public:
    void TargetTrackDialogOnBtn(TargetTrackDialog*, int code, int param) override {
        calls.push_back({code, param});
    }
    std::vector<std::pair<int, int>> calls;
};

class TargetTrackDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.setDelegate(&recorder);
        dialog.showWindow();
    }
    // The owner's left edge at 600 is what the placement test measures the panel against.
    TargetTrackDialog dialog{nullptr, QRect(600, 100, 400, 500)};
    CodeRecorder recorder;
};

TEST_F(TargetTrackDialogTest, ButtonsSendTheirCodesWithTheSlidersValue) {
    dialog.sld_traking->setRange(0, 10);
    // A value other than 0 is needed to tell the buttons that send the slider's position from
    // delete and close, which send 0.
    dialog.sld_traking->setValue(2);
    const struct {
        QAbstractButton* button;
        int code;
        int param;
    } cases[] = {{dialog.btn_sq_start, 1, 2},
                 {dialog.btn_pause, 2, 2},
                 {dialog.btn_stop, 3, 2},
                 {dialog.btn_delete, 4, 0},
                 {dialog.btn_close, 5, 0}};
    for (const auto& c : cases) {
        recorder.calls.clear();
        c.button->click();
        EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int>>{{c.code, c.param}}));
    }
    recorder.calls.clear();
    // This button is the exception: a click on it sends the delegate nothing.
    dialog.btn_smooth->click();
    EXPECT_TRUE(recorder.calls.empty());
    TargetTrackDialog alone(nullptr, QRect(600, 100, 400, 500));
    alone.showWindow();
    alone.btn_sq_start->click();
    alone.dialogClose();
    EXPECT_TRUE(recorder.calls.empty()) << "no delegate, nothing happens";
}

TEST_F(TargetTrackDialogTest, StatusSetsTheGuideAndTheTimeLine) {
    // Status 1 depends on the range: equal times (4 and 4) still ask for a target, while 12.5 to
    // 20 counts as playable. An unknown status such as 7 falls back to the aiming text. The time
    // line is written for every row; 3725.5 seconds is 3600 + 120 + 5.5, hence 01:02:05.50.
    const struct {
        int status;
        double start;
        double end;
        const char* guide;
        const char* time;
    } cases[] = {
        {1, 4, 4, "Please aim the Target", "00:00:04.00 - 00:00:04.00"},
        {1, 12.5, 20, "Playable with tracking", "00:00:12.50 - 00:00:20.00"},
        {2, 2.999, 12.29, "Making tracking data...", "00:00:02.99 - 00:00:12.29"},
        {0, 3725.5, 3725.5, "Please aim the Target", "01:02:05.50 - 01:02:05.50"},
        {7, 0, 1, "Please aim the Target", "00:00:00.00 - 00:00:01.00"},
    };
    EXPECT_EQ(dialog.text_guide->text(), "Please aim the Target");
    for (const auto& c : cases) {
        dialog.setStatus(c.status, c.start, c.end);
        EXPECT_EQ(dialog.text_guide->text(), c.guide);
        EXPECT_EQ(dialog.text_time->text(), c.time);
    }
}

TEST(TimeText, HundredthsAreCutOffAndBadTimesShowZero) {
    // Digits past the hundredths are cut, so 59.995 stays at 59.99 and does not roll into the next
    // minute. Values such as 12.29 and 0.07 have no exact double, and the cut must not cost them a
    // hundredth. Negative and non-finite times show zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {2.999, "00:00:02.99"},
        {12.29, "00:00:12.29"},
        {0.07, "00:00:00.07"},
        {59.995, "00:00:59.99"},
        {36000.01, "10:00:00.01"},
        {-1.5, "00:00:00.00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00.00"},
        {std::numeric_limits<double>::infinity(), "00:00:00.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::TimeText::hoursMinutesSecondsHundredths(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(TargetTrackDialogTest, KeysAreSwallowedAndThePanelStandsLeftOfTheOwner) {
    dialog.sld_traking->setRange(0, 10);
    // Set to the middle of the range, so a step in either direction would be visible.
    dialog.sld_traking->setValue(5);
    QTest::keyClick(dialog.sld_traking, Qt::Key_Right);
    // Escape commonly closes a dialog; here it must not, and no close code may reach the delegate.
    QTest::keyClick(dialog.panel(), Qt::Key_Escape);
    EXPECT_EQ(dialog.sld_traking->value(), 5);
    EXPECT_TRUE(recorder.calls.empty());
    // The panel's right edge touches the owner's left edge: with a width of 318 its x is 600 - 318
    // = 282.
    EXPECT_EQ(dialog.panel()->x() + dialog.panel()->width(), 600);
    EXPECT_EQ(dialog.panel()->size(), QSize(318, 162));
    TargetTrackDialog atEdge(nullptr, QRect(0, 100, 400, 500));
    atEdge.showWindow();
    // Left of an owner at 0 would mean x = -318, so the position is held at the screen edge.
    EXPECT_EQ(atEdge.panel()->x(), 0);
    // An explicit position is taken as given, without being placed beside the owner again.
    atEdge.setWindowPosition(QPoint(30, 40));
    EXPECT_EQ(atEdge.panel()->pos(), QPoint(30, 40));
}

}  // namespace
}  // namespace viewer
