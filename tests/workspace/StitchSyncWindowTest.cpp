// The sync pane: its layout at two widths, the lock button and the initial texts, and over a
// real player the openings, a locked and an unlocked pick.

#include "workspace/StitchSyncWindow.h"

#include <atomic>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "../kit/KitTestSupport.h"
#include "../media/PlayerClips.h"
#include "FrameStripInput.h"
#include "kit/KitStrings.h"
#include "media/MyAVPlayer.h"

namespace {

using workspace::StitchSyncWindow;

// The pane is laid out at two widths and compared with worked values. Both strip widths come to 30
// pixels a column, 18 * 30 = 540 and 24 * 30 = 720, while the sliders take the whole extra 200
// pixels, 540 to 740.
TEST(StitchSyncWindow, WidthsGiveColumnsStripsAndSliders) {
    const struct {
        int width;
        uint64_t columns;
        int strip;
        int slider;
    } cases[] = {{800, 18, 540, 540}, {1000, 24, 720, 740}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::unique_ptr<StitchSyncWindow> pane(StitchSyncWindow::create(nullptr));
        pane->resize(c.width, 134);
        // The pane is never shown, and Qt holds back the resize event of a hidden widget, so the
        // layout is asked for directly.
        pane->changeLayout();
        for (auto* strip : {pane->view_frame1.data(), pane->view_frame2.data()}) {
            EXPECT_EQ(strip->gridView()->numberOfColumns(), c.columns);
            EXPECT_EQ(strip->width(), c.strip);
            EXPECT_EQ(strip->x(), 238);
        }
        EXPECT_EQ(pane->sld_frame1->width(), c.slider);
        EXPECT_EQ(pane->sld_frame2->width(), c.slider);
        // A strip is addressed by its centre frame, so the lowest slider value is half the
        // columns, 9 or 12 here. At that value the strip begins at frame 0.
        EXPECT_EQ(pane->sld_frame1->minimum(), static_cast<int>(c.columns / 2));
    }
}

// The lock is held by the pane and by each strip's grid, so both are checked after a toggle: a
// grid left behind would accept or refuse picks against what the button says.
TEST(StitchSyncWindow, LoadsLockedAndTheLockButtonToggles) {
    std::unique_ptr<StitchSyncWindow> pane(StitchSyncWindow::create(nullptr));
    EXPECT_TRUE(pane->isLocked());
    EXPECT_TRUE(pane->view_frame1->gridView()->lock());
    EXPECT_EQ(pane->text_time1->text().toStdString(), "00:00:00.000");
    EXPECT_EQ(pane->text_frame2->text().toStdString(), "0 frames");
    pane->onBtnLock();
    EXPECT_FALSE(pane->isLocked());
    EXPECT_FALSE(pane->view_frame1->gridView()->lock());
    EXPECT_FALSE(pane->view_frame2->gridView()->lock());
    pane->onBtnLock();
    EXPECT_TRUE(pane->isLocked());
    EXPECT_TRUE(pane->view_frame2->gridView()->lock());
    // without a player, openings and updates change nothing
    pane->updateOpen(0);
    pane->updateInfo();
    EXPECT_EQ(pane->text_time1->text().toStdString(), "00:00:00.000");
    EXPECT_TRUE(pane->view_frame1->gridView()->cells().empty());
}

}  // namespace

namespace {

// Two real clips are opened, then the same cell is clicked twice, first locked and then unlocked,
// so that the lock is the only reason for the different results.
TEST(StitchSyncWindowWithPlayer, OpeningsLoadStripsAndUnlockedPicksSetStartFrames) {
    platform::media::testing::ScratchDir dir;
    auto player = std::make_shared<media::MyAVPlayer>();
    std::unique_ptr<StitchSyncWindow> pane(StitchSyncWindow::create(nullptr));
    pane->setPlayer(player);
    // Atomic because a slot's open report can arrive on the opener's thread. The pane's own update
    // is counted in a plain int, since it is posted during the click on this thread.
    std::atomic<int> opens{0};
    int paneUpdates = 0;
    auto openToken = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerOpen, nullptr, [&](const platform::Notification&) { ++opens; });
    // Filtered on the pane as sender, so updates posted by the player are not counted.
    auto updateToken = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerUpdate, pane.get(), [&](const platform::Notification& n) {
            // The number is 0 even though the pick is made in slot 1. The fallback of -1 keeps a
            // missing entry from passing as 0.
            EXPECT_EQ(n.userInfo.get(media::key::kNo).toInt(-1), 0);
            ++paneUpdates;
        });
    ASSERT_TRUE(player->openFileIndex(playertest::cameraMovie(dir, "a.mp4", 256, 256, 2.0), 0));
    ASSERT_TRUE(player->openFileIndex(playertest::cameraMovie(dir, "b.mp4", 256, 256, 2.0), 1));
    ASSERT_TRUE(kittest::waitUntil([&] { return opens >= 2; }, 5000));
    auto* strip2 = pane->view_frame2.data();
    // The cells are filled some time after the open report. Waiting until the grid is no longer
    // updating keeps the cell pointer taken below from being replaced.
    ASSERT_TRUE(kittest::waitUntil(
        [&] { return !strip2->gridView()->cells().empty() && !strip2->gridView()->isUpdating(); },
        20000));
    EXPECT_EQ(pane->view_frame1->getCenterFrame(), pane->view_frame1->getMinFrame());
    EXPECT_EQ(pane->sld_frame1->value(), pane->view_frame1->getCenterFrame());

    // a slider jump moves its own strip only
    pane->sld_frame1->setValue(30);
    // The handler is called by hand after the value is set, as the slider would do on a drag.
    pane->changeSlider(pane->sld_frame1);
    EXPECT_EQ(pane->view_frame1->getCenterFrame(), 30);
    // Centre 30 with start 20 means that ten columns lie before the centre at the pane's default
    // width.
    EXPECT_EQ(pane->view_frame1->gridView()->startFrame(), 20);
    EXPECT_EQ(strip2->getCenterFrame(), strip2->getMinFrame());

    // Strip 2 still rests at its lowest centre, so it starts at frame 0 and a cell's index equals
    // its frame number.
    workspace::MyFrameCell* cell = strip2->gridView()->cells()[12];
    ASSERT_EQ(cell->frameNo(), 12);
    int warnings = 0;
    strip2->gridView()->setLockWarning([&] { ++warnings; });
    // A locked click must end in the warning callback alone: no new start frame and no update from
    // the pane.
    striptest::click(cell);  // locked
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(player->getStartFrame(1), 0);
    EXPECT_EQ(paneUpdates, 0);

    // the common position at frame 6, slot 0 moved away on its own
    const auto at = [&](int slot, double seconds) {
        // A slot may have no valid time yet, so that is tested before the seconds are compared.
        // The tolerance only absorbs rounding.
        const auto t = player->getCurrentTime(slot);
        return t.isValid() && std::abs(t.seconds() - seconds) < 1e-6;
    };
    // The common seek has to come first, because it moves both slots. Slot 0 is then sent to 1.0 s
    // alone, so its later return to 0.2 s proves that the pick seeks both slots again.
    player->seekToTime(0.2);
    player->seekToTimeTimeToleranceBeforeToleranceAfter(0, 1.0, 0.0, 0.0);
    ASSERT_TRUE(kittest::waitUntil([&] { return at(0, 1.0) && at(1, 0.2); }, 5000));

    kittest::click(pane->btn_lock, QPointF(pane->btn_lock->rect().center()));
    EXPECT_FALSE(pane->isLocked());
    striptest::click(cell);
    // Twelve frames at 30 a second are 0.4 s, so at the common position of 0.2 s slot 1 has to
    // stand at 0.2 + 0.4 = 0.6 s.
    EXPECT_EQ(player->getStartFrame(1), 12);
    EXPECT_EQ(paneUpdates, 1);
    // both slots go to the common position, slot 1 twelve frames further into its clip
    EXPECT_TRUE(kittest::waitUntil([&] { return at(0, 0.2) && at(1, 0.6); }, 5000))
        << player->getCurrentTime(0).seconds() << " " << player->getCurrentTime(1).seconds();
    kittest::pump();
    // The label counts frames from one, so start frame 12 reads 13, while the time label gives the
    // plain offset, 12 / 30 = 0.400 s.
    EXPECT_EQ(pane->text_frame2->text(),
              QStringLiteral("13") + kit::KitStrings::localized(QStringLiteral("STR_Frame")));
    EXPECT_EQ(pane->text_src2->text().toStdString(), "b.mp4");
    EXPECT_EQ(pane->text_time2->text().toStdString(), "00:00:00.400");
    EXPECT_EQ(strip2->gridView()->selectedFrameIndex(), 12);

    // start times as the pane shows them after the player's update (milliseconds truncated)
    const struct {
        // 3723.456 s is 1 h, 2 min and 3.456 s. 0.0999999 s is 99.9999 ms and must read 099, not
        // 100, while 1.001 must keep its last millisecond although a double cannot hold it
        // exactly.
        double start;
        const char* text;
    } times[] = {{3723.456, "01:02:03.456"}, {0.0999999, "00:00:00.099"}, {1.001, "00:00:01.001"}};
    for (const auto& c : times) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(player->setStartTime(0, c.start));
        // The update is posted in the player's name for slot 0. The label may follow later, hence
        // the wait instead of a direct comparison.
        platform::NotificationCenter::defaultCenter().post(
            media::MSG_MyAVPlayerUpdate, player.get(),
            platform::Dictionary{{std::string(media::key::kNo), 0}});
        EXPECT_TRUE(kittest::waitUntil(
            [&] { return pane->text_time1->text().toStdString() == c.text; }, 5000))
            << pane->text_time1->text().toStdString();
    }
}

}  // namespace
