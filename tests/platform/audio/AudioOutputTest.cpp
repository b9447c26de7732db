/*
 * Drives audio output through SDL's dummy driver, so no sound hardware is needed. Samples reach
 * the device in two ways: pushed with queue(), or pulled through a callback that startPulling()
 * first calls on the caller's thread and that then keeps being called as playback uses up the
 * data. Both need a successful open() first, and close() ends either. Since playback runs in real
 * time on other threads, the tests poll with a time limit.
 */
#include "platform/audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

class AudioOutputTest : public ::testing::Test {
protected:
    // The last argument, 0, keeps a driver already chosen in the environment. It has to run before
    // the first open(), hence once for the whole suite.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }
};

// Waits until pred holds or the time runs out; answers pred's last value.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 3000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Asks once more, since pred may have come true between the last check and the
            // deadline.
            return pred();
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST_F(AudioOutputTest, QueuedSamplesArePlayedAway) {
    AudioOutput out;
    ASSERT_TRUE(out.open(8000, 1).ok());
    std::vector<int16_t> samples(800, 1000);  // 100 ms
    ASSERT_TRUE(out.queue(samples.data(), samples.size() * 2).ok());
    // Nothing has been played yet, because the device stays paused until setPaused(false); 800
    // samples of 2 bytes are 1600.
    EXPECT_EQ(out.queuedBytes(), 1600u);
    out.setPaused(false);
    EXPECT_TRUE(eventually([&] { return out.queuedBytes() == 0; }));
}

TEST_F(AudioOutputTest, RefusesMisuse) {
    AudioOutput out;
    int16_t sample = 0;
    EXPECT_FALSE(out.queue(&sample, 2).ok()) << "queue before open";
    EXPECT_FALSE(out.startPulling(2, [](uint8_t*, size_t) { return size_t{0}; }).ok());
    // A refused open must leave the object closed, so that the valid open that follows still
    // succeeds.
    EXPECT_FALSE(out.open(0, 1).ok());
    ASSERT_TRUE(out.open(8000, 1).ok());
    EXPECT_FALSE(out.open(8000, 1).ok()) << "second open";
    EXPECT_FALSE(out.queue(&sample, 1).ok()) << "half a frame";
    // A mono 16-bit frame is 2 bytes, so a 3-byte buffer would split a frame.
    EXPECT_FALSE(out.startPulling(3, [](uint8_t*, size_t) { return size_t{0}; }).ok());
    out.close();
    EXPECT_FALSE(out.isOpen());
    EXPECT_TRUE(out.open(16000, 2).ok()) << "reopen after close";
}

TEST_F(AudioOutputTest, PullModeKeepsAskingForBuffersUntilStopped) {
    AudioOutput out;
    ASSERT_TRUE(out.open(8000, 1).ok());
    std::atomic<int> refills{0};
    std::atomic<bool> afterStop{false};
    std::atomic<bool> calledAfterStop{false};
    // Needs no atomic: it is written only while refills is 0, which is during the first call,
    // before startPulling() returns.
    std::thread::id firstCaller;
    ASSERT_TRUE(out.startPulling(320,
                                 [&](uint8_t* buffer, size_t capacity) {
                                     if (refills == 0) {
                                         firstCaller = std::this_thread::get_id();
                                     }
                                     if (afterStop) {
                                         calledAfterStop = true;
                                     }
                                     std::fill(buffer, buffer + capacity, 0);
                                     ++refills;
                                     return capacity;
                                 })
                    .ok());
    EXPECT_EQ(firstCaller, std::this_thread::get_id()) << "primed before playback starts";
    // 320 bytes are 20 ms at 8 kHz: the dummy device plays them in real time.
    EXPECT_TRUE(eventually([&] { return refills.load() >= 5; }));
    out.stopPulling();
    // Set only after stopPulling() has returned, so a refill that was still running during the
    // stop is not counted against it.
    afterStop = true;
    EXPECT_EQ(out.queuedBytes(), 0u) << "stop drops what is queued";
    // Longer than two buffers of 20 ms, so a feeder that was still alive would have asked again by
    // now.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(calledAfterStop.load());
    EXPECT_FALSE(out.isPulling());
}

TEST_F(AudioOutputTest, EmptyRefillsAreRetriedWithoutQueueing) {
    AudioOutput out;
    ASSERT_TRUE(out.open(8000, 1).ok());
    std::atomic<int> calls{0};
    ASSERT_TRUE(out.startPulling(160,
                                 [&](uint8_t*, size_t) {
                                     ++calls;
                                     return size_t{0};
                                 })
                    .ok());
    // Returning 0 means "nothing yet" and not "end of sound", so the calls must go on.
    EXPECT_TRUE(eventually([&] { return calls.load() >= 3; }));
    EXPECT_EQ(out.queuedBytes(), 0u);
    out.close();  // stops the feeder as well
    EXPECT_FALSE(out.isPulling());
}

}  // namespace
}  // namespace platform
