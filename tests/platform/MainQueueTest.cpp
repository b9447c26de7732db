/*
 * Tests the process-wide main queue with the test's own thread as the main thread: tasks wait
 * until that thread drains the queue or runs it for a while. The queue is shared by all tests, so
 * those that depend on its content drain it first. The last test puts an executor in its place and
 * then takes it out again.
 */
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(MainQueue, TasksFromOtherThreadsRunOnlyWhenTheMainThreadDrains) {
    MainQueue::drain();
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            MainQueue::async([&order, i] { order.push_back(i); });
        }
    });
    worker.join();
    // All three tasks have been posted once the worker is joined, so an empty list shows that
    // posting alone runs nothing.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(MainQueue::drain(), 3u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(MainQueue::isMainThread());
}

TEST(MainQueue, SyncFromAWorkerBlocksUntilTheMainThreadRunsIt) {
    MainQueue::drain();
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        EXPECT_FALSE(MainQueue::isMainThread());
        MainQueue::sync([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // The worker is blocked in sync until this thread runs its task, so joining without this loop
    // first would deadlock.
    while (!returned) {
        MainQueue::runFor(5ms);
    }
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainQueue, AfterWaitsForItsDelay) {
    MainQueue::drain();
    bool ran = false;
    MainQueue::after(40ms, [&] { ran = true; });
    MainQueue::drain();
    EXPECT_FALSE(ran);
    MainQueue::runFor(500ms);
    EXPECT_TRUE(ran);
}

TEST(MainQueue, InstalledExecutorReceivesTheTasks) {
    struct Recorder : MainQueue::Executor {
        std::vector<MainQueue::Task> tasks;
        std::vector<std::chrono::milliseconds> delays;
        void post(MainQueue::Task task, std::chrono::milliseconds delay) override {
            tasks.push_back(std::move(task));
            delays.push_back(delay);
        }
        // The built-in queue would answer true on this thread, so the false seen below proves that
        // the question goes to the executor.
        bool isMainThread() const override { return false; }
    };
    auto recorder = std::make_shared<Recorder>();
    MainQueue::setExecutor(recorder);
    int value = 0;
    MainQueue::after(25ms, [&] { value = 9; });
    EXPECT_FALSE(MainQueue::isMainThread());
    // Taken out before the first ASSERT, which could leave the test early with the recorder still
    // installed.
    MainQueue::setExecutor(nullptr);
    ASSERT_EQ(recorder->tasks.size(), 1u);
    EXPECT_EQ(recorder->delays[0], 25ms);
    recorder->tasks[0]();
    EXPECT_EQ(value, 9);
    // Nothing is left to drain, so the task went to the executor alone and not to the built-in
    // queue as well.
    EXPECT_EQ(MainQueue::drain(), 0u);
}

}  // namespace
}  // namespace platform
