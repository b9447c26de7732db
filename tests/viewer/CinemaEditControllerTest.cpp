#include "viewer/CinemaEditController.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "CinemaTestSupport.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/NotificationCenter.h"
#include "viewer/CinemaEditTableController.h"
#include "viewer/StitchView.h"

namespace viewer {
namespace {

using platform::Dictionary;
using platform::NotificationCenter;
using platform::Value;
using platform::media::MediaTime;
using viewertest::pumpUntil;

class CinemaEditControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setMode(viewertest::record(1, 13, 102));
        hook.setPlayerView(player, &view);
    }

    // Posts one movie frame as the display link does, from a thread of its own; answers a weak
    // reference to the frame.
    std::weak_ptr<platform::PixelBuffer> postFrame(int index, int slot = 0) {
        auto frame = viewertest::quadrantFrame(64, 32);
        std::weak_ptr<platform::PixelBuffer> weak = frame;
        std::thread link([&] {
            Dictionary info{{media::key::kNo, slot},
                            {media::key::kPixBuff, Value::fromObject(std::move(frame))},
                            {media::key::kTime,
                             Value::fromObject(std::make_shared<MediaTime>(MediaTime{index, 30}))}};
            NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerDisplay, player.get(),
                                                     info);
        });
        link.join();
        return weak;
    }

    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    StitchView view{nullptr, QRect(0, 0, 160, 90)};
    ObjectTrackingController tracking;
    CinemaEditController hook{tracking};
};

TEST_F(CinemaEditControllerTest, FramesDuringAStepAreReleasedAndTheNextOneIsShown) {
    std::vector<std::weak_ptr<platform::PixelBuffer>> duringStep;
    hook.setStepObserver([&](bool begins) {
        if (begins && duringStep.empty()) {
            duringStep.push_back(postFrame(1));
            duringStep.push_back(postFrame(2));
        }
    });
    const auto first = postFrame(0);
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 1; }));
    ASSERT_EQ(duringStep.size(), 2u);
    EXPECT_TRUE(duringStep[0].expired());
    EXPECT_TRUE(duringStep[1].expired());
    EXPECT_EQ(hook.framesDropped(), 2u);
    const auto next = postFrame(3);
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 2; }));
    // The view draws from the shown frame in place until the next one replaces it.
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(next.expired());
    EXPECT_TRUE(view.has_image());
    EXPECT_EQ(hook.framesDelivered(), 4u);
}

TEST_F(CinemaEditControllerTest, BetweenStepsANewerFrameReplacesTheWaitingOne) {
    const auto first = postFrame(0);
    const auto second = postFrame(1);
    const auto third = postFrame(2);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(third.expired());  // waiting for the main thread
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 1; }));
    EXPECT_EQ(hook.framesDropped(), 2u);
    (void)postFrame(3);
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 2; }));
    EXPECT_TRUE(third.expired()) << "a shown frame is let go once a newer one is shown";
}

// Two movies in the two slots (the Stitch preview, paused after an open): each slot's frame
// reaches the view, whether it comes just after the other slot's or while that one's step runs;
// only a newer frame of the same slot replaces a waiting one.
TEST_F(CinemaEditControllerTest, EachSlotKeepsItsOwnWaitingFrame) {
    const auto first0 = postFrame(0, 0);
    const auto first1 = postFrame(0, 1);
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 2; }));
    EXPECT_EQ(hook.framesDropped(), 0u);
    // The view draws each input from its frame in place: both are still held.
    EXPECT_FALSE(first0.expired());
    EXPECT_FALSE(first1.expired());

    std::vector<std::weak_ptr<platform::PixelBuffer>> duringStep;
    hook.setStepObserver([&](bool begins) {
        if (begins && duringStep.empty()) {
            duringStep.push_back(postFrame(2, 0));  // the stepped slot's: dropped
            duringStep.push_back(postFrame(2, 1));  // the other slot's: waits
        }
    });
    const auto second0 = postFrame(1, 0);
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 4; }));
    ASSERT_EQ(duringStep.size(), 2u);
    EXPECT_TRUE(duringStep[0].expired());
    EXPECT_FALSE(duringStep[1].expired()) << "slot 1's frame is its input now";
    EXPECT_FALSE(second0.expired());
    EXPECT_TRUE(first1.expired());
    EXPECT_EQ(hook.framesDropped(), 1u);

    hook.setStepObserver({});
    (void)postFrame(3, 1);
    const auto newest1 = postFrame(4, 1);
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 5; }));
    EXPECT_EQ(hook.framesDropped(), 2u);
    EXPECT_FALSE(newest1.expired());
    EXPECT_FALSE(second0.expired()) << "slot 0's input is untouched by slot 1's frames";
}

TEST_F(CinemaEditControllerTest, InTrackingEveryFrameReachesTheTracker) {
    hook.setEnableCinemaEdit(true);
    hook.startTracking(1);
    ASSERT_EQ(hook.statusCinemaEdit(), CinemaEditController::kStatusTracking);
    int posted = 0;
    hook.setStepObserver([&](bool begins) {
        if (begins && posted < 2) {
            posted += 2;
            (void)postFrame(10);
            (void)postFrame(11);
        }
    });
    for (int i = 0; i < 5; ++i) {
        (void)postFrame(i);
    }
    ASSERT_TRUE(pumpUntil([&] { return hook.framesTracked() == 7; }));
    EXPECT_EQ(tracking.framesReceived(), 7u);
    EXPECT_EQ(hook.framesDropped(), 0u);
    EXPECT_EQ(hook.framesShown(), 0u);
}

TEST_F(CinemaEditControllerTest, EditingStates) {
    float x = -1.0f;
    float y = -1.0f;
    float zoom = -1.0f;
    EXPECT_FALSE(hook.addAutoMovePointAngleYZoom(&x, &y, &zoom));  // off
    hook.setEnableCinemaEdit(true);
    EXPECT_EQ(hook.statusCinemaEdit(), CinemaEditController::kStatusEditing);
    view.setViewAngleYZoom(10.0f, 20.0f, 1.0f);
    float vx = 0.0f;
    float vy = 0.0f;
    float vz = 0.0f;
    view.getViewAngleYZoom(&vx, &vy, &vz);
    ASSERT_TRUE(hook.addAutoMovePointAngleYZoom(&x, &y, &zoom));
    EXPECT_EQ(x, vx);
    EXPECT_EQ(y, vy);
    EXPECT_EQ(zoom, vz);
    hook.startTracking(1);
    hook.setEnableCinemaEdit(true);  // a running tracking stays
    EXPECT_EQ(hook.statusCinemaEdit(), CinemaEditController::kStatusTracking);
    x = -1.0f;
    EXPECT_FALSE(hook.addAutoMovePointAngleYZoom(&x, &y, &zoom));
    EXPECT_EQ(x, -1.0f);
    hook.pauseTracking();
    EXPECT_EQ(hook.statusCinemaEdit(), CinemaEditController::kStatusTracking);
    const auto samples = hook.stopTracking();
    EXPECT_EQ(hook.statusCinemaEdit(), CinemaEditController::kStatusEditing);
    ASSERT_TRUE(samples.has_value());
    EXPECT_FALSE(samples->empty());  // the start sample
    hook.startTracking(1);
    hook.setEnableCinemaEdit(false);
    EXPECT_EQ(hook.statusCinemaEdit(), CinemaEditController::kStatusOff);
}

TEST_F(CinemaEditControllerTest, ThePathTurnsTheViewOfEachShownFrame) {
    auto table = std::make_shared<CinemaEditTableController>();
    hook.setIDPlayerViewTable(nullptr, player, &view, table);
    table->addItemTimeDataAutoMoveDataTrackingSlider(0, 0.0, AutoMoveData{5.0f, 30.0f, 1.0f},
                                                     nullptr, nullptr);
    table->addItemTimeDataAutoMoveDataTrackingSlider(0, 1.0, AutoMoveData{5.0f, 90.0f, 1.0f},
                                                     nullptr, nullptr);
    view.show();
    const uint64_t painted = view.shownFrameCount();
    (void)postFrame(15);  // 0.5 s
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 1; }));
    // The view reports the angles it last drew with.
    ASSERT_TRUE(pumpUntil([&] { return view.shownFrameCount() > painted; }));
    float x = 0.0f;
    float y = 0.0f;
    float zoom = 0.0f;
    view.getViewAngleYZoom(&x, &y, &zoom);
    EXPECT_NEAR(y, 60.0f, 0.5f);
    EXPECT_NEAR(x, 5.0f, 0.5f);
}

// The main thread held for 0.5 s while frames come at 30 fps: the hook keeps one of them
// waiting at most, so no more than two are alive (that one and the one being posted).
TEST_F(CinemaEditControllerTest, AHeldMainThreadKeepsOneWaitingFrame) {
    (void)postFrame(0);
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 1; }));
    std::mutex mutex;
    std::vector<std::weak_ptr<platform::PixelBuffer>> frames;
    size_t mostAlive = 0;
    const auto countAlive = [&] {
        size_t alive = 0;
        for (const auto& f : frames) {
            alive += f.expired() ? 0 : 1;
        }
        return alive;
    };
    // The display link: fresh frames every 1/30 s for half a second; the main thread waits
    // for it in join, which is the hold.
    std::thread link([&] {
        for (int i = 1; i <= 15; ++i) {
            const auto weak = postFrame(i);
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(weak);
            mostAlive = std::max(mostAlive, countAlive());
            std::this_thread::sleep_for(std::chrono::microseconds(33333));
        }
    });
    link.join();
    EXPECT_EQ(hook.framesDelivered(), 16u);
    EXPECT_LE(mostAlive, 2u);
    EXPECT_EQ(countAlive(), 1u);  // the newest, waiting
    ASSERT_TRUE(pumpUntil([&] { return hook.framesShown() == 2; }));
    EXPECT_EQ(countAlive(), 1u);  // the shown one, which the view draws from in place
    EXPECT_EQ(hook.framesDropped(), 14u);
}

}  // namespace
}  // namespace viewer
