// Backward play: the clock stops at 0, the item shows the frame at the clock, newest first.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MediaTestSupport.h"
#include "platform/WaitScale.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/PlayerItem.h"

namespace platform::media {
namespace {

using namespace std::chrono_literals;
using Host = PlaybackClock::Clock;

TEST(PlaybackClock, BackwardRunsStopAtTheStart) {
    const Host::time_point t0 = Host::now();
    const struct {
        const char* name;
        double startSeconds;
        double rate;
        double afterSeconds;
        double expectTime;
        double expectRate;
    } kCases[] = {
        {"forward", 1.0, 1.0, 0.5, 1.5, 1.0},
        {"backward before the start", 1.0, -2.0, 0.25, 0.5, -2.0},
        {"backward exactly at the start", 1.0, -2.0, 0.5, 0.0, 0.0},
        {"backward past the start", 1.0, -4.0, 3.0, 0.0, 0.0},
        {"paused", 0.75, 0.0, 9.0, 0.75, 0.0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PlaybackClock clock;
        clock.setTime(c.startSeconds, t0);
        clock.setRate(c.rate, t0);
        const Host::time_point later = t0 + std::chrono::duration_cast<Host::duration>(
                                                std::chrono::duration<double>(c.afterSeconds));
        EXPECT_DOUBLE_EQ(clock.timeAt(later), c.expectTime);
        EXPECT_DOUBLE_EQ(clock.rateAt(later), c.expectRate);
    }
}

TEST(PlaybackClock, NeverGoesBelowZero) {
    const Host::time_point t0 = Host::now();
    PlaybackClock clock;
    clock.setTime(-3.0, t0);
    EXPECT_EQ(clock.timeAt(t0), 0.0);
    clock.setTime(0.5, t0);
    clock.setRate(-1.0, t0);
    // A rate change after the start was passed re-anchors at 0, not below it.
    clock.setRate(1.0, t0 + 2s);
    EXPECT_DOUBLE_EQ(clock.timeAt(t0 + 2s), 0.0);
    EXPECT_DOUBLE_EQ(clock.timeAt(t0 + 3s), 1.0);
    clock.stopAt(-1.0);
    EXPECT_EQ(clock.now(), 0.0);
    EXPECT_EQ(clock.rate(), 0.0);
}

class PlayerItemBackward : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::ScratchDir;
        testing::MovieRecipe s;
        s.frames = 45;  // 1.5 s at 30 fps
        s.bframes = 2;
        ASSERT_TRUE(testing::writeIndexMovie(dir_->file("back.mp4"), s).ok());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string clip() { return dir_->file("back.mp4"); }
    static MediaTime frame(int n) { return MediaTime{1000LL * n, 30000}; }
    static PlayerItemOptions silent() {
        PlayerItemOptions options;
        options.audio = false;
        return options;
    }
    static int stepAt(double seconds) { return static_cast<int>(seconds * 30.0 + 1e-6); }

    // A display link: asks for the frame due now every few milliseconds until `done` or 5 s.
    template <typename Done, typename Shown>
    static void drive(PlayerItem& item, Done done, Shown shown) {
        const auto until = Host::now() + platform::scaledWait(5s);
        while (!done() && Host::now() < until) {
            const MediaTime now = item.currentTime();
            MediaTime time;
            if (PixelBufferRef buffer = item.copyPixelBufferForItemTime(now, &time)) {
                shown(testing::readIndexPattern(buffer), time, now);
            }
            std::this_thread::sleep_for(4ms);
        }
    }
    static testing::ScratchDir* dir_;
};
testing::ScratchDir* PlayerItemBackward::dir_ = nullptr;

TEST_F(PlayerItemBackward, ShowsFallingFramesAndStopsAtTheStart) {
    std::atomic<int> ends{0};
    std::atomic<int64_t> endValue{-1};
    PlayerItem item;
    item.setEndHandler([&](MediaTime at) {
        endValue = at.value;
        ++ends;
    });
    ASSERT_TRUE(item.open(clip(), silent()).ok());
    item.seekToTime(frame(40));
    item.setRate(1.0);  // a little forward first: the frames decoded ahead must not show
    drive(
        item, [&] { return item.currentTime() > frame(41); }, [](int, MediaTime, MediaTime) {});
    // Each backward frame is an exact seek, so a slow machine shows fewer of them; at rate -1 the
    // run back lasts 1.3 s, time enough for several.
    item.setRate(-1.0);
    int last = 1000;
    int shownCount = 0;
    drive(
        item, [&] { return ends.load() > 0; },
        [&](int index, MediaTime time, MediaTime now) {
            EXPECT_LT(index, last) << "out of order";
            EXPECT_EQ(time, frame(index));
            EXPECT_GE(now.seconds(), 0.0);
            last = index;
            ++shownCount;
        });
    ASSERT_EQ(ends.load(), 1);
    EXPECT_EQ(endValue.load(), 0);
    EXPECT_EQ(item.rate(), 0.0);
    EXPECT_EQ(item.currentTime().seconds(), 0.0);
    EXPECT_GE(shownCount, 2);
    // The frame at 0 is the last one handed out.
    drive(
        item, [&] { return last == 0; },
        [&](int index, MediaTime, MediaTime) {
            EXPECT_LT(index, last);
            last = index;
        });
    EXPECT_EQ(last, 0);
    EXPECT_EQ(ends.load(), 1);
}

TEST_F(PlayerItemBackward, AClockJustBeforeAFrameShowsTheFrameOfItsStep) {
    PlayerItem item;
    ASSERT_TRUE(item.open(clip(), silent()).ok());
    // Frame 10 begins at 333333.3 us: a clock at 333333 us is still in frame 9's step, and very
    // slow backward play keeps it there while the frame is decoded.
    item.seekToTime(MediaTime{333333, 1000000});
    item.setRate(-0.001);
    int first = -1;
    drive(
        item, [&] { return first >= 0; }, [&](int index, MediaTime, MediaTime) { first = index; });
    EXPECT_EQ(first, 9);
}

TEST_F(PlayerItemBackward, PausingAfterBackwardShowsTheFrameAtTheClock) {
    PlayerItem item;
    ASSERT_TRUE(item.open(clip(), silent()).ok());
    item.seekToTime(frame(30));
    item.setRate(-1.0);
    int lastShown = -1;
    drive(
        item, [&] { return lastShown >= 0 && lastShown < 25; },
        [&](int index, MediaTime, MediaTime) { lastShown = index; });
    ASSERT_GE(lastShown, 0);
    item.setRate(0.0);
    const int expected = stepAt(item.currentTime().seconds());
    int paused = -1;
    drive(
        item, [&] { return paused >= 0; },
        [&](int index, MediaTime, MediaTime) { paused = index; });
    EXPECT_EQ(paused, expected);
    // Playing forward again from there.
    item.setRate(1.0);
    int forward = paused;
    drive(
        item, [&] { return forward >= expected + 5; },
        [&](int index, MediaTime, MediaTime) {
            EXPECT_GT(index, forward);
            forward = index;
        });
    EXPECT_GE(forward, expected + 5);
}

}  // namespace
}  // namespace platform::media
