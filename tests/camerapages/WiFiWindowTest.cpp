/*
 * Drives a WiFiWindow page with no camera attached: the tests connect a camera code, press buttons
 * and call the notify methods as a camera's reports would, then read the widgets and the page's
 * posts. Commands and parameter updates leave the page through the NotificationCenter, and the
 * fixture collects them in `commands` and `updates`. The recording clock reads the fixture's
 * `now`, so a test moves time by changing `now` and calling tick(). The connected camera code
 * decides the accepted frame shape, the view's size and how photos and refused starts end, so
 * tests connect one before they act.
 */
#include "camerapages/WiFiWindow.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <thread>

#include "camerapages/LiveFrameFeed.h"
#include "camerapages/LiveJpeg.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiWindowNotifications.h"
#include "kit/KitStrings.h"
#include "kit/ShellNotifications.h"
#include "platform/NotificationCenter.h"

namespace camerapages {
namespace {

using namespace std::chrono_literals;

// Keeps the arguments of the steering calls in order, so a test can tell one call with the right
// bits from several calls or from a wrong direction.
struct RecordingSteering : WiFiViewSteering {
    void setPTR(int bits) override { steps.push_back(bits); }
    void resetPTRZ() override { ++resets; }
    void setRolling(int speed) override { speeds.push_back(speed); }
    std::vector<int> steps;
    int resets = 0;
    std::vector<int> speeds;
};

// Writes the same level into all four bytes of each pixel. Rows are reached through row(y), so
// nothing here depends on how far apart they lie in memory. The lock ends with the function, so
// the caller receives an unlocked frame.
platform::PixelBufferRef frameOf(int width, int height, uint8_t level) {
    platform::PixelBufferRef frame = platform::PixelBuffer::create(width, height);
    platform::PixelBuffer::ScopedLock lock(frame);
    for (int y = 0; y < height; ++y) {
        std::fill(lock.row(y), lock.row(y) + width * 4, level);
    }
    return frame;
}

QString localized(const char* key) {
    return kit::KitStrings::localized(key);
}

class WiFiWindowTest : public ::testing::Test {
protected:
    // The clock gets its time source before any test can start a recording, so no test depends on
    // real time. Both observers name this page as the object, which ties the collected results to
    // this page's posts.
    WiFiWindowTest() {
        page.reset(WiFiWindow::create(QRect(0, 0, 800, 540)));
        page->view();
        page->recClock()->setTimeSource([this] { return now; });
        commandToken = platform::NotificationCenter::defaultCenter().addObserver(
            MSG_WifiWinRecCommand, page.get(), [this](const platform::Notification& n) {
                commands.push_back(static_cast<int>(n.userInfo.get(kKeyWifiRecCommand).toInt()));
            });
        updateToken = platform::NotificationCenter::defaultCenter().addObserver(
            MSG_WifiWinUpdateParam, page.get(),
            [this](const platform::Notification&) { ++updates; });
    }

    // Passes the address of the fixture's zero-filled `axis`, not a temporary. With kCameraNone
    // the same call disconnects the camera.
    void connect(int64_t camera) { page->setWifiCameraNameOpticalAxis(camera, &axis); }
    QString recTime() const { return page->txt_rectime->text(); }

    // Declaration order matters because members are destroyed in reverse: the tokens go first,
    // then the results their callbacks write to, then the page, and last `axis` and `now`. The
    // page was given a pointer to `axis` and a clock that reads `now`, so both must stay above
    // `page`.
    std::chrono::steady_clock::time_point now{};
    viewer::_OpticalAxis_t axis{};
    std::unique_ptr<WiFiWindow> page;
    std::vector<int> commands;
    int updates = 0;
    platform::NotificationCenter::Token commandToken;
    platform::NotificationCenter::Token updateToken;
};

// Checks the same controls before a camera, with one, and after it is gone, so a disconnect has to
// undo what the connect filled in: the size list goes from 3 entries back to 0.
TEST_F(WiFiWindowTest, WithoutACameraTheToolbarIsDisabled) {
    EXPECT_EQ(page->getWifiCameraName(), kCameraNone);
    EXPECT_EQ(page->getWifiViewData(), nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{
             page->btn_shot, page->btn_mode, page->btn_unfold, page->btn_view, page->pop_size}) {
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    }
    EXPECT_TRUE(page->btn_capmd->isHidden());
    EXPECT_TRUE(page->btn_control->isHidden());
    EXPECT_TRUE(page->btn_reset->isHidden());
    // No empty size list and no bare counter.
    EXPECT_TRUE(page->pop_size->isHidden());
    EXPECT_TRUE(page->txt_counter->isHidden());
    EXPECT_EQ(page->getID(), "WiFiWindow");

    connect(kCamera430);
    ASSERT_NE(page->getWifiViewData(), nullptr);
    EXPECT_EQ(page->pop_size->count(), 3);
    EXPECT_TRUE(page->btn_shot->isEnabled());
    EXPECT_FALSE(page->pop_size->isHidden());
    EXPECT_FALSE(page->txt_counter->isHidden());
    connect(kCameraNone);
    EXPECT_EQ(page->getWifiViewData(), nullptr);
    EXPECT_FALSE(page->btn_shot->isEnabled());
    EXPECT_EQ(page->pop_size->count(), 0);
    EXPECT_TRUE(page->pop_size->isHidden());
    EXPECT_TRUE(page->txt_counter->isHidden());
}

TEST_F(WiFiWindowTest, ALostCameraEndsAPhotoThatWaitsForItsReport) {
    connect(kCamera430);
    page->onBtnShot();
    page->clickedButtonInBalloon(kCapPhoto);
    page->onBtnRec();
    // A status of 0 does not finish the photo: the page goes on reporting a recording until the
    // file report arrives.
    page->notifyStillStatus(0);
    ASSERT_TRUE(page->getRecodingStatus());
    // The file report can no longer arrive once the camera is gone, so the disconnect itself must
    // clear the pending photo. Otherwise the capture button would still be locked after the next
    // connect.
    connect(kCameraNone);
    EXPECT_FALSE(page->getRecodingStatus()) << "no report can come: nothing is pending";
    connect(kCamera430);
    EXPECT_TRUE(page->btn_capmd->isEnabled());
    EXPECT_FALSE(page->getRecodingStatus());
}

// Offsets are measured up from the view's bottom edge, while Qt measures down from the top, so a
// control's top is view height - offset - control height. The button's is 480 - 20 - 32 = 428, and
// its left edge is (790 - 86) / 2 = 352.
TEST_F(WiFiWindowTest, ControlsOnThePictureAreCentredInTheViewsYUpCoordinates) {
    connect(kCamera430);  // projection 13 fills the view
    ASSERT_EQ(page->view_viewer->geometry(), QRect(5, 55, 790, 480));
    // Rows 10 and 11 from the view's bottom edge: 20 and 80 up, centred across 790.
    EXPECT_EQ(page->btn_capmd->geometry(), QRect(352, 480 - 20 - 32, 86, 32));
    EXPECT_EQ(page->txt_rectime->geometry().top(), 480 - 80 - 32);
    // One pixel of tolerance covers the rounding of QRect::center(), which works in whole pixels.
    EXPECT_NEAR(page->txt_rectime->geometry().center().x(), 395, 1);
    // Rows 12 and 16: the toast's own numbers 335 and 245 come out for this width.
    const struct {
        double textWidth;
        QRect toast;
    } kCases[] = {{120, QRect(335, 480 - 80 - 36, 120, 36)},
                  {121, QRect(245, 480 - 80 - 36, 300, 36)}};
    // The two widths lie on either side of a step: text 120 wide keeps a 120 wide toast, while 121
    // jumps to 300. Centring gives (790 - 120) / 2 = 335 and (790 - 300) / 2 = 245.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.textWidth);
        page->setToastWidth(c.textWidth);
        EXPECT_EQ(page->view_toast->geometry(), c.toast);
        EXPECT_EQ(page->text_toast->width(), c.toast.width());
        EXPECT_EQ(page->text_toast_file->width(), c.toast.width());
    }
    // A display record of another aspect refits the view; the controls follow its frame.
    connect(kCamera410);  // Global: 16:9 inside 790 x 480
    // A width of 790 at 16:9 gives a height of 444, and the 36 spare rows are split evenly, so the
    // top moves from 55 to 55 + 18 = 73.
    ASSERT_EQ(page->view_viewer->geometry(), QRect(5, 73, 790, 444));
    EXPECT_EQ(page->btn_capmd->geometry(), QRect(352, 444 - 20 - 32, 86, 32));
    // The toast is still 300 wide from the last case above; only its vertical place follows the
    // new view height.
    EXPECT_EQ(page->view_toast->geometry(), QRect(245, 444 - 80 - 36, 300, 36));
}

// After a display change the first three accepted frames are counted off without being shown, and
// the fourth appears. A frame of the wrong shape does not use up one of the three, so the 64 x 32
// frame leaves the count at 3.
TEST_F(WiFiWindowTest, DisplayChangeSkipsThreeAcceptedFramesAndRecordingKeepsThePicture) {
    connect(kCamera410);  // dome: square frames
    const platform::PixelBufferRef square = frameOf(64, 64, 120);
    const platform::PixelBufferRef wide = frameOf(64, 32, 120);
    EXPECT_EQ(page->delayViewUpdate(), 3);
    page->setImage(wide);  // dropped: changes nothing
    EXPECT_EQ(page->delayViewUpdate(), 3);
    for (int i = 0; i < 3; ++i) {
        page->setImage(square);
    }
    EXPECT_EQ(page->shownFrames(), 0u);
    EXPECT_FALSE(page->stitchView()->has_image());
    page->setImage(square);
    EXPECT_EQ(page->shownFrames(), 1u);
    EXPECT_TRUE(page->stitchView()->has_image());

    // Picking another display posts one update, clears the picture and starts the skip again.
    // shownFrames() is a running total, so it stays at 1 through the three skipped frames and then
    // becomes 2.
    EXPECT_TRUE(page->clickedButtonInBalloon(3));
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(page->stitchView()->has_image());
    for (int i = 0; i < 3; ++i) {
        page->setImage(square);
    }
    EXPECT_EQ(page->shownFrames(), 1u);
    page->setImage(square);
    EXPECT_EQ(page->shownFrames(), 2u);

    page->onBtnRec();
    ASSERT_TRUE(page->onRec());
    // During a recording the pick starts the skip again too, but the old picture stays up
    // meanwhile instead of being cleared.
    page->clickedButtonInBalloon(0);
    EXPECT_TRUE(page->stitchView()->has_image());
    EXPECT_EQ(page->delayViewUpdate(), 3);
}

// The clock shows the time since the start report less three seconds: 0 after 3 s, 1 after 4 s.
// After another 3724 s it is 3728 - 3 = 3725 s, which reads 01:02:05.
TEST_F(WiFiWindowTest, RecClockCountsFromTheRecordingsStartAndToastsDoNotStopIt) {
    connect(kCamera430);
    // The press alone posts the command, turns the button into Stop and locks the mode button; the
    // clock appears only with the camera's report below.
    page->onBtnRec();
    EXPECT_EQ(commands, std::vector<int>{kRecCommandStart});
    EXPECT_EQ(page->btn_capmd->_btnstr, localized("STR_Stop"));
    EXPECT_FALSE(page->btn_shot->isEnabled());

    page->notifyRecStatusError(true, 0);
    EXPECT_FALSE(page->txt_rectime->isHidden());
    EXPECT_EQ(recTime(), QString::fromUtf8("\u25CF  00:00:00"));
    now += 3s;
    page->recClock()->tick();
    EXPECT_EQ(recTime(), QString::fromUtf8("\u25CF  00:00:00"));
    now += 1s;
    page->recClock()->tick();
    EXPECT_EQ(recTime(), QString::fromUtf8("\u25CF  00:00:01"));

    // The toast has a timer of its own, so both timers run side by side and the recording clock
    // loses no time.
    page->notifySlowCard();
    EXPECT_FALSE(page->view_toast->isHidden());
    EXPECT_TRUE(page->recClock()->isRunning());
    EXPECT_TRUE(page->toastTimer()->isActive());
    now += 3724s;
    page->recClock()->tick();
    EXPECT_EQ(recTime(), QString::fromUtf8("\u25CF  01:02:05"));

    // A second report of the same recording shows 1 s at once.
    page->notifyRecStatusError(true, 0);
    EXPECT_EQ(recTime(), QString::fromUtf8("\u25CF  00:00:01"));
    EXPECT_TRUE(page->getRecodingStatus());

    // The second press posts the stop and at once hides and halts the clock, without waiting for a
    // report.
    page->onBtnRec();
    EXPECT_EQ(commands, (std::vector<int>{kRecCommandStart, kRecCommandStop}));
    EXPECT_TRUE(page->txt_rectime->isHidden());
    EXPECT_FALSE(page->recClock()->isRunning());
    EXPECT_FALSE(page->getRecodingStatus());
}

// After a refused start the next press shows which state the page is in: it posts a start where
// the recording was cleared, and a stop on kCamera410, where it was kept.
TEST_F(WiFiWindowTest, RefusedStartClearsTheRecordingExceptOnTheOldestCamera) {
    const struct {
        int64_t camera;
        bool stillRecording;
        int nextCommand;
    } kCases[] = {
        {kCamera420, false, kRecCommandStart},
        {kCamera430, false, kRecCommandStart},
        {kCamera410, true, kRecCommandStop},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.camera);
        connect(c.camera);
        // Cleared after connecting, so the comparison below sees this case's two presses and
        // nothing from the case before.
        commands.clear();
        page->onBtnRec();
        page->notifyRecStatusError(false, 1);
        EXPECT_EQ(page->onRec(), c.stillRecording);
        EXPECT_EQ(page->btn_shot->isEnabled(), !c.stillRecording);
        EXPECT_EQ(page->pop_size->isEnabled(), !c.stillRecording);
        page->onBtnRec();
        EXPECT_EQ(commands, (std::vector<int>{kRecCommandStart, c.nextCommand}));
        // Where the second press began a new recording, it has to be ended here, because the next
        // case connects its camera to the same page.
        if (page->onRec()) {
            page->notifyRecComplete();
        }
    }
}

TEST_F(WiFiWindowTest, StopReportAfterRecordingStartedKeepsThePressState) {
    connect(kCamera420);
    page->onBtnRec();
    page->notifyRecStatusError(true, 0);
    // A stop report with result 0 hides the clock but leaves onRec() true. An error result, such
    // as the full card below, is what unlocks the mode button again.
    page->notifyRecStatusError(false, 0);
    EXPECT_TRUE(page->onRec());
    EXPECT_TRUE(page->txt_rectime->isHidden());
    page->notifyRecStatusError(false, WiFiWindow::kResultCardFull);
    EXPECT_TRUE(page->btn_shot->isEnabled());
    EXPECT_EQ(page->text_toast->text(), localized("STR_SD_Card_Full"));
    // The same result code gives a different text once the card status says there is no card, so
    // the status has to be set before the report.
    page->setCameraCardStatus(WiFiWindow::kCardStatusNone);
    page->notifyRecStatusError(false, WiFiWindow::kResultCardFull);
    EXPECT_EQ(page->text_toast->text(), localized("STR_No_SD_Card"));
}

TEST_F(WiFiWindowTest, TabChangeWhileRecordingPostsOneStop) {
    connect(kCamera430);
    page->onBtnRec();
    platform::Dictionary tab;
    tab.set(kit::kKeyTAB, platform::Value(int64_t{kit::kTabPlayback}));
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyChangedTAB, nullptr, tab);
    // The first post already ended the recording, so the repeated one finds nothing to stop and
    // adds no command.
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyChangedTAB, nullptr, tab);
    EXPECT_EQ(commands, (std::vector<int>{kRecCommandStart, kRecCommandStop}));
    EXPECT_FALSE(page->onRec());
}

TEST_F(WiFiWindowTest, FreeSpaceCounterComesFromAnyThreadWithoutWaiting) {
    connect(kCamera410);
    // The main thread sits in join() and runs no events, so a setter that waited for it would hang
    // here. The new value arrives later, once qWaitFor lets events run. The arguments are seconds
    // and photos: 3725 s reads 01:02:05.
    std::thread link([&] { page->setCameraFreeSpaceStill(3725, 125); });
    link.join();  // returned without the main thread's help
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->freeSpaceStill() == 125; }, 5000));
    EXPECT_EQ(page->txt_counter->text(), "125 | 01:02:05");

    // Called from the main thread the change shows at once. A negative photo count is shown as 0.
    page->setCameraFreeSpaceStill(3725, -5);
    EXPECT_EQ(page->txt_counter->text(), "0 | 01:02:05");
    page->onBtnShot();
    page->clickedButtonInBalloon(kCapPhoto);
    page->onBtnRec();
    EXPECT_EQ(commands.back(), kRecCommandPhoto);
    EXPECT_FALSE(page->btn_capmd->isEnabled());
    EXPECT_TRUE(page->getRecodingStatus());
    // Taking a photo would lower the count, but it is already at 0 and stays there.
    page->notifyStillStatus(0);
    EXPECT_EQ(page->txt_counter->text(), "0 | 01:02:05");
    EXPECT_EQ(page->text_toast->text(), localized("STR_Capture_Files"));
    EXPECT_TRUE(page->toastTimer()->isActive());
    // A report without a file name still ends the photo: it unlocks the capture button and hides
    // the toast.
    page->notifyStillCompleteFile(std::nullopt);
    EXPECT_TRUE(page->btn_capmd->isEnabled());
    EXPECT_TRUE(page->view_toast->isHidden());
}

// On this camera the toast has to last until the file name is known, so its timer starts with the
// name and not with the status report. The status report does lower the free count, from 10 to 9.
TEST_F(WiFiWindowTest, DualLensPhotoShowsTheFileLineUntilTheNameArrives) {
    connect(kCamera430);
    page->setCameraFreeSpaceStill(60, 10);
    page->clickedButtonInBalloon(kCapPhoto);
    page->onBtnRec();
    page->notifyStillStatus(0);
    EXPECT_EQ(page->freeSpaceStill(), 9);
    EXPECT_FALSE(page->text_toast_file->isHidden());
    EXPECT_FALSE(page->toastTimer()->isActive());
    page->notifyStillCompleteFile(QStringLiteral("R0010001.JPG"));
    EXPECT_EQ(page->text_toast_file->text(), "R0010001.JPG");
    EXPECT_TRUE(page->toastTimer()->isActive());
    // An interval of 0 lets the timer fire on the next pass of the event loop, so the test need
    // not sit out the real display time.
    page->toastTimer()->setInterval(0);
    page->toastTimer()->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->view_toast->isHidden(); }, 5000));
    EXPECT_TRUE(page->view_toast->isHidden());
}

TEST_F(WiFiWindowTest, ControlPanelButtonsSteerTheView) {
    connect(kCamera410);
    RecordingSteering steering;
    page->setSteering(&steering);
    page->onBtnControl();
    kit::ControlDialog* panel = page->controlDialog();
    ASSERT_NE(panel, nullptr);
    const struct {
        kit::ControlDialog::Row row;
        int bits;
    } kCases[] = {
        {kit::ControlDialog::kRowUp, WiFiViewSteering::kUp},
        {kit::ControlDialog::kRowLeft, WiFiViewSteering::kLeft},
        {kit::ControlDialog::kRowRight, WiFiViewSteering::kRight},
        {kit::ControlDialog::kRowDown, WiFiViewSteering::kDown},
        {kit::ControlDialog::kRowPlus, WiFiViewSteering::kZoomIn},
        {kit::ControlDialog::kRowMinus, WiFiViewSteering::kZoomOut},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bits);
        // Emptied before each click, so the comparison also proves that one click sends exactly
        // one step.
        steering.steps.clear();
        panel->button(c.row)->click();
        EXPECT_EQ(steering.steps, std::vector<int>{c.bits});
    }
    panel->button(kit::ControlDialog::kRowCenter)->click();
    EXPECT_EQ(steering.resets, 1);
    page->onBtnReset();
    EXPECT_EQ(steering.resets, 2);
    page->ControlDialogOnSlider(panel, 40);
    EXPECT_EQ(steering.speeds, std::vector<int>{40});
    // getID() does more than return a name: it also sets the rolling speed back to 0, which is the
    // second value recorded here.
    page->getID();
    EXPECT_EQ(steering.speeds, (std::vector<int>{40, 0}));
    // `steering` is local and dies before the fixture's page, so the page must let go of the
    // pointer here.
    page->setSteering(nullptr);
    page->setFullscreen(true);
    EXPECT_EQ(page->controlDialog(), nullptr);
}

// The direction button is already disabled before calibration starts, so ending it must bring back
// each button's earlier state. Simply enabling the whole toolbar would fail the last check on
// btn_view.
TEST_F(WiFiWindowTest, CalibrationLocksTheToolbarAndRestoresIt) {
    connect(kCamera410);  // dome, Global: the direction button is disabled
    ASSERT_TRUE(page->btn_unfold->isEnabled());
    ASSERT_FALSE(page->btn_view->isEnabled());
    page->onBtnControl();
    kit::ControlDialog* panel = page->controlDialog();
    panel->button(kit::ControlDialog::kRowCalibration)->click();
    EXPECT_TRUE(page->calibrating());
    for (QWidget* w : std::initializer_list<QWidget*>{
             page->btn_shot, page->btn_mode, page->btn_unfold, page->btn_view, page->pop_size}) {
        EXPECT_FALSE(w->isEnabled());
    }
    EXPECT_TRUE(page->btn_capmd->isHidden());
    EXPECT_FALSE(panel->slider()->isEnabled());

    panel->button(kit::ControlDialog::kRowCalibration)->click();
    EXPECT_FALSE(page->calibrating());
    EXPECT_TRUE(page->btn_shot->isEnabled());
    EXPECT_TRUE(page->btn_unfold->isEnabled());
    EXPECT_FALSE(page->btn_view->isEnabled());
    EXPECT_FALSE(page->btn_capmd->isHidden());
    EXPECT_TRUE(panel->slider()->isEnabled());
}

// A second press of the same button closes its balloon, while a press of another button keeps a
// balloon up and changes its mode from 0 to 1. A press elsewhere closes it too.
TEST_F(WiFiWindowTest, BalloonButtonTogglesItsBalloonAndSwitchesToAnother) {
    connect(kCamera430);
    page->onBtnShot();
    EXPECT_TRUE(page->balloon()->isVisible());
    EXPECT_EQ(page->balloon()->getBalloonMode(), 0);
    page->onBtnMode();
    EXPECT_TRUE(page->balloon()->isVisible());
    EXPECT_EQ(page->balloon()->getBalloonMode(), 1);
    page->onBtnMode();
    EXPECT_FALSE(page->balloon()->isVisible());
    page->onBtnUnfold();
    page->mouseDownInOtherRect();
    EXPECT_FALSE(page->balloon()->isVisible());
}

TEST_F(WiFiWindowTest, ResolutionPickPostsAndEmptyListPostsNothing) {
    connect(kCamera430);
    page->pop_size->setCurrentIndex(2);
    page->onPopupSize();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(page->getWifiViewData()->index(), 2);
    EXPECT_EQ(page->modeState().currentFile, kFormatStitched);
    // Disconnecting empties the size list, so the handler runs with nothing selected and must
    // return without posting; `updates` stays at 1.
    connect(kCameraNone);
    page->onPopupSize();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(page->getWifiViewData(), nullptr);
}

// Live frames through the feed reach the renderer: the read-back shows the picture's colour.
TEST_F(WiFiWindowTest, LiveFramesFromTheFeedReachTheView) {
    connect(kCamera410);
    page->resize(800, 540);
    LiveFrameFeed feed(page.get(),
                       [this](const platform::PixelBufferRef& f) { page->setImage(f); });
    // The picture is square because kCamera410 takes square frames, and one colour throughout, so
    // the exact place sampled at the end does not matter much.
    const auto jpeg = testing::makeJpeg(512, 512, {30, 160, 220}, {30, 160, 220});
    // Three frames are skipped after the connect, so it takes four to show one. Each is waited for
    // before the next is offered, because a frame replaced in the feed would not reach setImage()
    // and the count would fall short.
    for (int i = 0; i < 4; ++i) {
        feed.offer(jpeg.data(), jpeg.size());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return feed.stats().delivered + feed.stats().replaced ==
                       static_cast<uint64_t>(i + 1);
            },
            10000));
    }
    ASSERT_EQ(page->shownFrames(), 1u);
    page->stitchView()->drawScene();
    const platform::PixelBufferRef shown = page->stitchView()->shownFrame();
    ASSERT_TRUE(shown);
    platform::PixelBuffer::ScopedLock lock(shown);
    // Points at the middle pixel: half the rows down, then half the width at four bytes a pixel.
    // The tolerance of 12 below leaves room for JPEG loss and rendering.
    const uint8_t* centre =
        lock.row(shown->height() / 2) + static_cast<size_t>(shown->width() / 2) * 4;
    // RGBA read-back of the BGR picture (220, 160, 30 as R, G, B).
    EXPECT_NEAR(centre[0], 220, 12);
    EXPECT_NEAR(centre[1], 160, 12);
    EXPECT_NEAR(centre[2], 30, 12);
}

}  // namespace
}  // namespace camerapages
