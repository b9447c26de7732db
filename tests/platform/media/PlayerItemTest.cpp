/*
 * Plays a 45-frame movie with sound through PlayerItem and checks which picture comes out at which
 * time. Each picture carries its own index, so a stale, repeated or skipped frame shows up as a
 * wrong number. A test opens an item, moves its clock by a seek, a step or a rate, and then polls
 * as a display would: ask whether a frame is new for a time, then copy it. What the handlers and
 * the display thread record is kept in atomics or under a mutex.
 */
#include "platform/media/PlayerItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "MediaTestSupport.h"

namespace platform::media {
namespace {

using namespace std::chrono_literals;

class PlayerItemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::ScratchDir;
        testing::MovieRecipe s;
        s.frames = 45;  // 1.5 s
        s.audio = true;
        s.bframes = 2;
        ASSERT_TRUE(testing::writeIndexMovie(dir_->file("play.mp4"), s).ok());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string clip() { return dir_->file("play.mp4"); }
    // At 30 fps a frame lasts 1000 ticks of 1/30000 s, so frame(15) is 15000/30000 = 0.5 s.
    static MediaTime frame(int n) { return MediaTime{1000LL * n, 30000}; }

    // Polls like a display link until a frame due at the time arrives.
    static PixelBufferRef waitForFrame(PlayerItem& item, MediaTime at, MediaTime* time) {
        // 400 tries 5 ms apart give up after about 2 s. The result is then null and *time is left
        // untouched.
        for (int i = 0; i < 400; ++i) {
            if (item.hasNewPixelBufferForItemTime(at)) {
                return item.copyPixelBufferForItemTime(at, time);
            }
            std::this_thread::sleep_for(5ms);
        }
        return nullptr;
    }
    static testing::ScratchDir* dir_;
};
testing::ScratchDir* PlayerItemTest::dir_ = nullptr;

TEST_F(PlayerItemTest, PausedSeeksShowTheExactFrame) {
    PlayerItem item;
    ASSERT_TRUE(item.open(clip()).ok());
    EXPECT_EQ(item.status(), PlayerItem::ItemStatus::ReadyToPlay);
    EXPECT_TRUE(item.hasAudio());
    EXPECT_EQ(item.rate(), 0.0);
    for (int target : {17, 3, 44, 0, 30}) {
        SCOPED_TRACE(target);
        item.seekToTime(frame(target));
        MediaTime shown;
        PixelBufferRef buffer = waitForFrame(item, item.currentTime(), &shown);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(testing::readIndexPattern(buffer), target);
        EXPECT_EQ(shown, frame(target));
        // Nothing new until the time moves on.
        EXPECT_FALSE(item.hasNewPixelBufferForItemTime(item.currentTime()));
    }
    item.stepByCount(-2);
    EXPECT_NEAR(item.currentTime().seconds(), frame(28).seconds(), 1e-6);
    MediaTime shown;
    PixelBufferRef buffer = waitForFrame(item, item.currentTime(), &shown);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(testing::readIndexPattern(buffer), 28);
}

// Stepping paused, frame by frame, as tracking does, while a display link polls as fast as it
// can: each step shows its frame once, never a frame of the position it left.
TEST_F(PlayerItemTest, PausedStepsBesideAPollingDisplayShowEachFrameOnce) {
    PlayerItem item;
    ASSERT_TRUE(item.open(clip()).ok());
    // These and the item are declared before the thread that uses them, so they are destroyed
    // after it has been joined, even when an ASSERT leaves the test early.
    std::mutex shownMutex;
    std::vector<int> shown;
    // Stops and joins however the case ends.
    std::jthread display([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const MediaTime now = item.itemTimeForHostTime(PlayerItem::Clock::now());
            if (item.hasNewPixelBufferForItemTime(now)) {
                // The test thread may step between the question and the copy, so a null buffer is
                // passed over, not counted.
                if (PixelBufferRef buffer = item.copyPixelBufferForItemTime(now)) {
                    const int index = testing::readIndexPattern(buffer);
                    std::lock_guard lock(shownMutex);
                    shown.push_back(index);
                }
            }
        }
    });
    const auto shownCount = [&] {
        std::lock_guard lock(shownMutex);
        return shown.size();
    };
    const auto waitFor = [](const auto& done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    for (int pass = 0; pass < 3 && !HasFailure(); ++pass) {
        item.seekToTime(frame(0));
        size_t expected = shownCount() + 1;
        // 44 steps lead from frame 0 to frame 44, the last one. At step 43 the loop waits for
        // frame(44) to be queued, so it never asks for a frame beyond the clip.
        for (int step = 0; step < 44; ++step) {
            ASSERT_TRUE(waitFor([&] { return shownCount() >= expected; }))
                << "pass " << pass << " step " << step << ": no frame";
            // The next frame queued ahead: the one a stale hand-out would take.
            ASSERT_TRUE(waitFor([&] { return item.hasNewPixelBufferForItemTime(frame(step + 1)); }))
                << "pass " << pass << " step " << step << ": nothing decoded ahead";
            item.stepByCount(1);
            ++expected;
        }
    }
    display.request_stop();
    // Joined before the mutex is taken: the display thread needs the same mutex to record a frame,
    // so joining under it could hang.
    display.join();
    std::lock_guard lock(shownMutex);
    for (size_t i = 1; i < shown.size(); ++i) {
        // A 0 begins a pass and is not compared, as the pass before may have ended on 43 or 44:
        // its last step is not waited for. Any other entry must be one above its neighbour, so 12
        // after 12 fails as a repeat and 14 after 12 as a gap.
        if (shown[i] != 0) {
            ASSERT_EQ(shown[i], shown[i - 1] + 1) << "at " << i;
        }
    }
}

TEST_F(PlayerItemTest, NewestFrameFollowsTheClockAndTheEndIsReported) {
    std::atomic<int> ends{0};
    std::mutex audioMutex;
    std::vector<MediaTime> audioTimes;
    std::vector<double> clockAtAudio;
    std::atomic<int> flushes{0};
    // Declared after everything its handlers capture, so the item is gone before the vectors and
    // the mutex are.
    PlayerItem item;
    item.setEndHandler([&](MediaTime) { ++ends; });
    item.setAudioHandler(
        [&](const AudioBlock& block) {
            std::lock_guard lock(audioMutex);
            audioTimes.push_back(block.time);
            clockAtAudio.push_back(item.currentTime().seconds());
        },
        [&] { ++flushes; });
    ASSERT_TRUE(item.open(clip()).ok());
    item.seekToTime(frame(15));
    item.setRate(1.0);
    int delivered = 0;
    int lastIndex = -1;
    // Playing from 0.5 s to the end at 1.5 s takes 1 s at rate 1; the 3 s only bound a run whose
    // end is never reported.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (ends.load() == 0 && std::chrono::steady_clock::now() < until) {
        const MediaTime now = item.currentTime();
        MediaTime shown;
        if (PixelBufferRef buffer = item.copyPixelBufferForItemTime(now, &shown)) {
            const int index = testing::readIndexPattern(buffer);
            EXPECT_LE(shown.seconds(), now.seconds() + 1e-6);
            EXPECT_GT(index, lastIndex);  // forward only
            EXPECT_EQ(shown, frame(index));
            lastIndex = index;
            ++delivered;
        }
        std::this_thread::sleep_for(8ms);  // a display a bit slower than 120 Hz
    }
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(item.rate(), 0.0);
    EXPECT_TRUE(item.isAtEnd());
    EXPECT_NEAR(item.currentTime().seconds(), 1.5, 1e-6);
    // The loop leaves once the end is reported, so the final frames may go uncollected; reaching
    // 40 of 44 is enough.
    EXPECT_GE(lastIndex, 40);
    EXPECT_GT(delivered, 10);
    item.setRate(1.0);  // stays at the end until a seek
    EXPECT_EQ(item.rate(), 0.0);

    std::lock_guard lock(audioMutex);
    ASSERT_FALSE(audioTimes.empty());
    EXPECT_GE(flushes.load(), 1);  // the seek flushed first
    EXPECT_NEAR(audioTimes.front().seconds(), frame(15).seconds(), 0.03);
    // With 0.05 s of slack on the 0.2 s lead, a block for 1.0 s may not come before the clock
    // reads 0.75 s.
    for (size_t i = 0; i < audioTimes.size(); ++i) {
        // Handed out no earlier than the lead before the clock reaches it.
        EXPECT_LE(audioTimes[i].seconds() - clockAtAudio[i], 0.2 + 0.05);
        if (i > 0) {
            EXPECT_GT(audioTimes[i], audioTimes[i - 1]);
        }
    }
}

TEST_F(PlayerItemTest, RefusesWhatItCannotPlay) {
    const std::string bad = dir_->file("bad.mp4");
    testing::writeBytes(bad, std::vector<uint8_t>(2000, 0x11));
    PlayerItem item;
    EXPECT_FALSE(item.open(bad).ok());
    EXPECT_EQ(item.status(), PlayerItem::ItemStatus::Failed);
    // After a failed open the item can still be asked for a frame, and the answer is null.
    EXPECT_EQ(item.copyPixelBufferForItemTime(MediaTime::zero()), nullptr);
    PlayerItem closed;
    ASSERT_TRUE(closed.open(clip()).ok());
    closed.setRate(1.0);
    closed.close();  // while decoding: the threads stop in order
    EXPECT_EQ(closed.status(), PlayerItem::ItemStatus::Unknown);
}

}  // namespace
}  // namespace platform::media
