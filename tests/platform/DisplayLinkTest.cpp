/*
 * Checks a periodic callback source on the wall clock: its rate and output times, stopping from
 * outside and from within the callback, restarting, and destruction while running. Callbacks
 * arrive while the test thread sleeps, so what they share with it is atomic or held under a mutex.
 * To show that a link has ended, a test compares a counter before and after a further sleep.
 */
#include "platform/DisplayLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(DisplayLink, TicksRoughlyAtSixtyHertzWithOutputTimesAhead) {
    std::mutex mutex;
    std::vector<DisplayLink::Clock::time_point> outputs;
    std::vector<DisplayLink::Clock::time_point> calls;
    DisplayLink link([&](DisplayLink::Clock::time_point output) {
        std::lock_guard<std::mutex> lock(mutex);
        outputs.push_back(output);
        calls.push_back(DisplayLink::Clock::now());
    });
    EXPECT_FALSE(link.isRunning());
    link.start();
    EXPECT_TRUE(link.isRunning());
    std::this_thread::sleep_for(500ms);
    link.stop();
    EXPECT_FALSE(link.isRunning());

    std::lock_guard<std::mutex> lock(mutex);
    const size_t count = outputs.size();
    // 30 ticks are due; the bounds only catch a link that is far off or runs flat out.
    EXPECT_GE(count, 10u);
    EXPECT_LE(count, 45u);
    for (size_t i = 1; i < count; ++i) {
        EXPECT_GT(outputs[i], outputs[i - 1]);
        // Late ticks may skip refreshes, so a gap can be several periods long; the distance to the
        // first output must still be a whole multiple of the period.
        EXPECT_EQ((outputs[i] - outputs[0]) % DisplayLink::period(),
                  DisplayLink::Clock::duration(0))
            << "output times lie on one grid of refreshes";
    }
    if (count > 0) {
        EXPECT_GT(outputs[0], calls[0]) << "the first output time lies ahead of its call";
    }
}

TEST(DisplayLink, StopReturnsWithNoCallbackRunningAndRestarts) {
    std::atomic<int> inside{0};
    std::atomic<int> count{0};
    DisplayLink link([&](DisplayLink::Clock::time_point) {
        ++inside;
        // The 5 ms inside the callback make it likely that stop() arrives during a call; inside
        // would then read 1 if stop() returned too early.
        std::this_thread::sleep_for(5ms);
        ++count;
        --inside;
    });
    for (int round = 0; round < 3; ++round) {
        link.start();
        // Starting a running link again must not add a second source of ticks that the single
        // stop() below would leave going.
        link.start();
        std::this_thread::sleep_for(60ms);
        link.stop();
        EXPECT_EQ(inside.load(), 0);
        const int stoppedAt = count.load();
        std::this_thread::sleep_for(40ms);
        EXPECT_EQ(count.load(), stoppedAt) << "no tick after stop";
    }
    EXPECT_GT(count.load(), 0);
}

TEST(DisplayLink, StopFromCallbackEndsTheLinkAndStartWorksAgain) {
    std::atomic<int> count{0};
    DisplayLink* self = nullptr;
    DisplayLink link([&](DisplayLink::Clock::time_point) {
        // The count equals 2 just once, so after the restart it goes on from 3 and the callback
        // does not stop the link again.
        if (++count == 2) {
            self->stop();
        }
    });
    // Set before start(), so the pointer is valid by the time a callback follows it.
    self = &link;
    link.start();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(count.load(), 2);
    EXPECT_FALSE(link.isRunning());
    link.start();
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(count.load(), 2);
    link.stop();
}

TEST(DisplayLink, DestroyingARunningLinkStopsIt) {
    std::atomic<int> count{0};
    {
        DisplayLink link([&](DisplayLink::Clock::time_point) { ++count; });
        link.start();
        std::this_thread::sleep_for(40ms);
    }
    const int atEnd = count.load();
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(count.load(), atEnd);
}

}  // namespace
}  // namespace platform
