#include "viewer/ObjectTrackingController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "CinemaTestSupport.h"
#include "fixtures/CameraClips.h"
#include "media/MyAVPlayerNotifications.h"
#include "viewer/CinemaEditController.h"
#include "viewer/StitchView.h"

namespace viewer {
namespace {

using viewertest::pumpUntil;

// The zoom at which a sampling pixel is 1/9 degree at the centre (a vertical field of view of
// 2 atan(40 pi / 180) degrees), as the tracking presets assume.
const float kTrackingZoom = static_cast<float>(2.0 * std::atan(40.0 * M_PI / 180.0) * 180.0 / M_PI);

struct Reports : CinemaEditControllerDelegate {
    void CinemaEditControllerLostPoint(CinemaEditController*, bool) override { ++lost; }
    void CinemaEditControllerFinish(CinemaEditController*, bool) override { ++finished; }
    int lost = 0;
    int finished = 0;
};

class ObjectTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::ClipRecipe recipe;
        recipe.width = 1440;
        recipe.height = 720;
        recipe.frames = 40;
        recipe.picture = fixtures::Picture::MovingPatch;
        clip = folder.file("patch.mp4");
        ASSERT_TRUE(fixtures::writeCameraMovie(clip, recipe).ok());
        ASSERT_TRUE(player->openFileIndex(clip, 0));
        ASSERT_TRUE(pumpUntil([&] { return player->getStatus(0) == 1; }));
        view.setMode(viewertest::record(1, 13, 102));
        hook.setPlayerView(player, &view);
    }

    // Paused on the first frame, the view at the panorama's middle with the tracking zoom, and
    // the hook tracking.
    void startTrackingAtTheStart() {
        ASSERT_TRUE(player->seekToTime(0.0));
        ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() >= 1; }));
        view.setViewAngleYZoom(0.0f, 0.0f, kTrackingZoom);
        hook.setEnableCinemaEdit(true);
        hook.startTracking(1);
        ASSERT_EQ(tracking.statusObjectTrack(), ObjectTrackingController::kStatusTracking);
    }

    cinematest::TempFolder folder;
    std::string clip;
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    StitchView view{nullptr, QRect(0, 0, 320, 180)};
    ObjectTrackingController tracking;
    CinemaEditController hook{tracking};
};

// Angle Y of the view that has the patch of frame n at its centre: angle Y 0 looks at the
// panorama's middle column.
double patchAngleY(int frame) {
    return fixtures::movingPatchYawDeg(frame) - 180.0;
}

TEST_F(ObjectTrackingTest, TheViewFollowsThePatchFrameByFrame) {
    ASSERT_NO_FATAL_FAILURE(startTrackingAtTheStart());
    // Started while paused: a start while playing is refused.
    ASSERT_TRUE(
        pumpUntil([&] { return tracking.samples() != nullptr && tracking.samples()->size() >= 31; },
                  std::chrono::milliseconds(60000)));
    hook.pauseTracking();
    const auto& s = *tracking.samples();
    EXPECT_FALSE(s[0].restart);
    EXPECT_TRUE(s[1].restart);
    for (size_t i = 2; i < s.size(); ++i) {
        EXPECT_FALSE(s[i].restart) << i;
    }
    // The first frame after a start is only the reference, so the view keeps the patch where
    // that frame had it: one frame's turn (1 degree) behind, and no further.
    for (size_t i = 1; i <= 30; ++i) {
        const int frame = static_cast<int>(std::lround(s[i].frameTime * 30.0));
        EXPECT_NEAR(s[i].angleY, patchAngleY(frame), 1.05) << "sample " << i << " frame " << frame;
        EXPECT_NEAR(s[i].angleY, patchAngleY(frame - 1), 0.1) << "sample " << i;
        EXPECT_NEAR(s[i].angleX, 0.0, 1.0) << i;
        EXPECT_GT(s[i].frameTime, s[i - 1].frameTime);
    }
}

// A digest of the picture the view shows now (its last read-back); 0 when there is none.
uint64_t shownDigest(const StitchView& view) {
    const platform::PixelBufferRef frame = view.shownFrame();
    if (!frame) {
        return 0;
    }
    platform::PixelBuffer::ScopedLock lock(frame);
    uint64_t digest = 1469598103934665603ull;
    for (int y = 0; y < frame->height(); ++y) {
        const uint8_t* row = lock.row(y);
        for (int i = 0; i < frame->width() * 4; ++i) {
            digest = (digest ^ row[i]) * 1099511628211ull;
        }
    }
    return digest;
}

TEST_F(ObjectTrackingTest, TheViewShowsEachTrackedFrameAsItTurns) {
    ASSERT_NO_FATAL_FAILURE(startTrackingAtTheStart());
    // The picture read back after each measured frame: the run goes on drawing what it turns to.
    std::set<uint64_t> pictures;
    uint64_t measured = tracking.framesMeasured();
    const bool changing = pumpUntil(
        [&] {
            if (tracking.framesMeasured() != measured) {
                measured = tracking.framesMeasured();
                pictures.insert(shownDigest(view));
            }
            return pictures.size() >= 6 ||
                   tracking.statusObjectTrack() != ObjectTrackingController::kStatusTracking;
        },
        std::chrono::milliseconds(60000));
    const int status = tracking.statusObjectTrack();
    hook.pauseTracking();
    ASSERT_TRUE(changing);
    EXPECT_EQ(status, ObjectTrackingController::kStatusTracking) << "the run ended first";
    EXPECT_GE(pictures.size(), 6u) << "after " << measured << " measured frames";
}

TEST_F(ObjectTrackingTest, ACutToBlackIsLostAndAddsNoSample) {
    ASSERT_TRUE(player->seekToTime(0.0));
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() >= 1; }));
    view.setViewAngleYZoom(0.0f, 0.0f, kTrackingZoom);
    Reports reports;
    hook.setDelegate(&reports);
    hook.startTracking(1);
    ASSERT_TRUE(pumpUntil([&] { return tracking.samples()->size() >= 4; }));
    const size_t samples = tracking.samples()->size();
    const double endTime = tracking.endTime();
    auto black = platform::PixelBuffer::create(1440, 720);
    {
        platform::PixelBuffer::ScopedLock lock(black);
        for (int y = 0; y < 720; ++y) {
            std::fill_n(lock.row(y), 1440 * 4, uint8_t{0});
        }
    }
    tracking.executeMakeTrackingTime(black, platform::media::MediaTime{1, 3});
    EXPECT_EQ(reports.lost, 1);
    EXPECT_EQ(tracking.statusObjectTrack(), ObjectTrackingController::kStatusEnded);
    EXPECT_EQ(tracking.samples()->size(), samples);
    EXPECT_EQ(tracking.endTime(), endTime);
    EXPECT_FALSE(view.getRec());
}

TEST_F(ObjectTrackingTest, AStartWhilePlayingIsRefused) {
    player->setRateRate(0, 1.0f);
    tracking.setIDPlayerView(&hook, player, &view);
    tracking.startObjectTracking(1);
    player->setRateRate(0, 0.0f);
    EXPECT_EQ(tracking.statusObjectTrack(), ObjectTrackingController::kStatusNever);
    EXPECT_EQ(tracking.samples(), nullptr);
    EXPECT_FALSE(view.getRec());
}

TEST_F(ObjectTrackingTest, TheEndOfTheMovieFinishesAndReturnsToTheStart) {
    ASSERT_TRUE(player->seekToTime(1.0));
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() >= 1; }));
    view.setViewAngleYZoom(0.0f, static_cast<float>(patchAngleY(30)), kTrackingZoom);
    // The view reports the angles it last drew with.
    view.show();
    const uint64_t painted = view.shownFrameCount();
    view.update();
    ASSERT_TRUE(pumpUntil([&] { return view.shownFrameCount() > painted; }));
    Reports reports;
    hook.setDelegate(&reports);
    hook.startTracking(1);
    ASSERT_TRUE(pumpUntil(
        [&] { return tracking.statusObjectTrack() == ObjectTrackingController::kStatusEnded; },
        std::chrono::milliseconds(60000)));
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(reports.lost, 0);
    EXPECT_FALSE(view.getRec());
    ASSERT_TRUE(pumpUntil([&] { return player->getCurrentTime(0).seconds() < 1.01; }));
    EXPECT_NEAR(player->getCurrentTime(0).seconds(), tracking.startTime(), 0.04);
    EXPECT_GE(tracking.endTime(), player->getDuration(0) - 0.1);
    // Resuming after going back drops the earlier samples.
    const size_t before = tracking.samples()->size();
    ASSERT_GT(before, 3u);
    ASSERT_TRUE(player->seekToTime(0.5));
    tracking.startObjectTracking(1);
    ASSERT_EQ(tracking.samples()->size(), 1u);
    EXPECT_NEAR(tracking.startTime(), 0.5, 0.04);
    tracking.pauseObjectTracking();
}

}  // namespace
}  // namespace viewer
