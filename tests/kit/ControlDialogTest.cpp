// The floating control panel over a real player: slider rounding, arrow keys, file opening,
// calibration, closing, the stored speed, placement and moving by the title strip.

#include "kit/ControlDialog.h"

#include <QSlider>
#include <QTest>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/media/MediaTestSupport.h"
#include "KitTestSupport.h"
#include "fixtures/CameraClips.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace kit {
namespace {

// Buttons and speeds share one list so that a test can check their order, as calibration needs
// with {1000, 5}. The offset keeps the two kinds apart: speeds from -100 to 100 become 900 to
// 1100, well clear of the button codes 0 to 8.
class RecordingControlDelegate : public QObject, public ControlDialogDelegate {
public:
    // Buttons as their code, speeds as 1000 + speed, in order.
    void ControlDialogOnBtn(ControlDialog*, int code) override { calls.push_back(code); }
    void ControlDialogOnSlider(ControlDialog*, int speed) override {
        calls.push_back(1000 + speed);
    }
    std::vector<int> calls;
};

class ControlDialogTest : public ::testing::Test {
protected:
    // The speed goes into the player before the dialog is built, so the dialog can start from it.
    // The delegate is attached after construction, so whatever the constructor might report is not
    // recorded; calls holds what happens from setDelegate on.
    void open(int storedSpeed = 0) {
        player_->setViewRolling(storedSpeed);
        dialog_ = std::make_unique<ControlDialog>(player_, QRect(600, 200, 800, 600), &owner_);
        dialog_->setDelegate(&delegate_);
        dialog_->showWindow();
        kittest::pump();
    }
    QString shownValue() const { return dialog_->valueText()->text(); }

    QWidget owner_;
    std::shared_ptr<media::MyAVPlayer> player_ = std::make_shared<media::MyAVPlayer>();
    RecordingControlDelegate delegate_;
    // Declared last and so destroyed first, while the owner widget, the player and the delegate it
    // was given still exist.
    std::unique_ptr<ControlDialog> dialog_;
};

TEST_F(ControlDialogTest, SliderValuesAreCutToEvenNumbersTowardZero) {
    open();
    // Odd values lose their last step toward zero on both sides: 37 becomes 36, -37 becomes -36
    // and -1 becomes 0. Each case moves the slider away from where the previous one left it, which
    // matters because a QSlider signals no change when it is set to the value it already has.
    const struct {
        int moved;
        int reported;
    } kCases[] = {{37, 36}, {-37, -36}, {5, 4}, {-5, -4}, {100, 100}, {-1, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.moved);
        delegate_.calls.clear();
        dialog_->slider()->setValue(c.moved);
        // Exactly one report is expected, with the rounded value. Putting the handle back from 37
        // to 36 must not reach the delegate as a second change.
        EXPECT_EQ(delegate_.calls, std::vector<int>{1000 + c.reported});
        EXPECT_EQ(dialog_->slider()->value(), c.reported);
        EXPECT_EQ(player_->getViewRolling(), c.reported);
        EXPECT_EQ(shownValue(), QString("%1%").arg(c.reported));
    }
}

TEST_F(ControlDialogTest, ArrowKeysStepByTwoInsideTheRangeOthersAreSwallowed) {
    // From 98 the first Right gives 100. The second would give 102 and is held at 100, yet it is
    // still reported, hence two entries of 1100. Left then goes back to 98, while A and Up add no
    // entry.
    open(98);
    QTest::keyClick(dialog_->panel(), Qt::Key_Right);
    QTest::keyClick(dialog_->panel(), Qt::Key_Right);
    EXPECT_EQ(delegate_.calls, (std::vector<int>{1100, 1100}));
    EXPECT_EQ(player_->getViewRolling(), 100);
    EXPECT_EQ(shownValue(), "100%");
    delegate_.calls.clear();
    QTest::keyClick(dialog_->panel(), Qt::Key_Left);
    QTest::keyClick(dialog_->panel(), Qt::Key_A);
    QTest::keyClick(dialog_->panel(), Qt::Key_Up);
    EXPECT_EQ(delegate_.calls, std::vector<int>{1098});
    EXPECT_EQ(dialog_->slider()->value(), 98);
}

TEST_F(ControlDialogTest, OpeningAFileInThePlayerResetsTheSpeed) {
    open(40);
    ASSERT_EQ(dialog_->slider()->value(), 40);
    platform::media::testing::ScratchDir dir;
    const std::string clip = dir.file("clip.mp4");
    fixtures::ClipRecipe recipe;
    recipe.width = 256;
    recipe.height = 128;
    recipe.frames = 15;
    ASSERT_TRUE(fixtures::writeCameraMovie(clip, recipe).ok());
    // The player posts its open notification from its own queue.
    ASSERT_TRUE(player_->openFileIndex(clip, 0));
    // The delegate's call is the sign that the notification has reached the dialog. The checks
    // below would be too early straight after openFileIndex, since the event loop has to run
    // first.
    ASSERT_TRUE(kittest::waitUntil([&] { return !delegate_.calls.empty(); }, 5000));
    // 1000 stands for speed 0, so the reset from 40 is reported once and not just shown.
    EXPECT_EQ(delegate_.calls, std::vector<int>{1000});
    EXPECT_EQ(dialog_->slider()->value(), 0);
    EXPECT_EQ(player_->getViewRolling(), 0);
    EXPECT_EQ(shownValue(), "0%");
    player_->deallocPlayerModule(0);
}

TEST_F(ControlDialogTest, AnOpenPostedForAPanelClosedMeanwhileIsDropped) {
    open(20);
    // Posting from another thread makes the dialog pass the notification on to its own thread
    // through the event queue. The join makes sure the post is done before the dialog goes, and no
    // events are pumped in between, so the hop is still waiting when the dialog is destroyed.
    std::thread poster(
        [] { platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerOpen); });
    poster.join();
    dialog_.reset();  // the hop is still queued
    kittest::pump();
    EXPECT_TRUE(delegate_.calls.empty());
    // A handled open would have set the speed to 0 and recorded 1000; 20 and an empty list show
    // that neither happened.
    EXPECT_EQ(player_->getViewRolling(), 20);
}

// Here the dialog object outlives its widgets, the reverse of the test before. It stays on the
// stack while the owner is deleted, so the notification still finds a living dialog whose slider
// is gone, and it must leave both the player and the delegate alone.
TEST(ControlDialogOwnerTest, AnOpenAfterTheOwnersWindowWentChangesNothing) {
    auto player = std::make_shared<media::MyAVPlayer>();
    player->setViewRolling(20);
    RecordingControlDelegate delegate;
    auto owner = std::make_unique<QWidget>();
    ControlDialog dialog(player, QRect(600, 200, 800, 600), owner.get());
    dialog.setDelegate(&delegate);
    dialog.showWindow();
    kittest::pump();
    owner.reset();  // takes the panel and its slider with it
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerOpen);
    kittest::pump();
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(player->getViewRolling(), 20);
}

TEST_F(ControlDialogTest, ButtonsSendTheirCodesCalibrationResetsFirst) {
    // A speed other than 0 is needed for the calibration row: its reset from 30 to 0 is what
    // produces the 1000 ahead of code 5. From 0 the slider would have no change to signal.
    open(30);
    const struct {
        ControlDialog::Row row;
        std::vector<int> calls;
    } kCases[] = {
        {ControlDialog::kRowCenter, {0}}, {ControlDialog::kRowUp, {1}},
        {ControlDialog::kRowLeft, {2}},   {ControlDialog::kRowRight, {3}},
        {ControlDialog::kRowDown, {4}},   {ControlDialog::kRowCalibration, {1000, 5}},
        {ControlDialog::kRowPlus, {6}},   {ControlDialog::kRowMinus, {7}},
        {ControlDialog::kRowClose, {8}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.row);
        delegate_.calls.clear();
        MyButton* b = dialog_->button(c.row);
        kittest::click(b, QPointF(b->rect().center()));
        EXPECT_EQ(delegate_.calls, c.calls);
    }
    EXPECT_EQ(player_->getViewRolling(), 0);
    EXPECT_TRUE(dialog_->panel()->isVisible());  // closing is the delegate's business
}

TEST_F(ControlDialogTest, OpensAtTheStoredSpeed) {
    open(-40);
    EXPECT_EQ(dialog_->slider()->value(), -40);
    EXPECT_EQ(shownValue(), "-40%");
    // Showing the stored speed is not a change by the user, so it must not come back to the
    // delegate as one.
    EXPECT_TRUE(delegate_.calls.empty());
}

TEST_F(ControlDialogTest, StandsLeftOfTheOwnerInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    // The panel's right edge meets the owner's left edge and their bottoms line up: x = 600 - 318
    // = 282, y = 200 + 600 - 162 = 638. Both are then kept on the screen: an owner at x 200 would
    // give -118 and gets 0, and an owner reaching down to 1100 would give 938 and gets 1080 - 162
    // = 918.
    const struct {
        const char* name;
        QRect owner;
        QPoint expected;
    } kCases[] = {
        {"free", QRect(600, 200, 800, 600), QPoint(282, 638)},
        {"owner at the screen's left edge", QRect(0, 200, 800, 600), QPoint(0, 638)},
        {"owner left edge at 200", QRect(200, 100, 800, 600), QPoint(0, 538)},
        {"owner below the screen's bottom", QRect(600, 700, 800, 400), QPoint(282, 918)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ControlDialog::panelPosition(c.owner, screen), c.expected);
    }
    open();
    // Ties the expected points above to the real panel, as they hold for a size of 318 by 162.
    EXPECT_EQ(dialog_->panel()->size(), QSize(318, 162));
}

TEST_F(ControlDialogTest, MovesOnlyByTheTitleStrip) {
    open();
    QWidget* panel = dialog_->panel();
    const QPoint start = panel->pos();
    // This press lies far below the title strip, so the same kind of drag must leave the panel
    // where it is.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(290, 140));
    QTest::mouseMove(panel, QPoint(300, 150));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_EQ(panel->pos(), start);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_TRUE(dialog_->isDragArmed());
    QTest::mouseMove(panel, QPoint(50, 2));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(50, 2));
    EXPECT_FALSE(dialog_->isDragArmed());
    // The panel follows the pointer by its offset from the press: (50, 2) - (20, 12) = (30, -10).
    EXPECT_EQ(panel->pos(), start + QPoint(30, -10));
}

}  // namespace
}  // namespace kit
