/*
 * Exercises a serial task queue on the real clock: submission order, delayed tasks, nested
 * synchronous calls, shutdown and a task that throws. The lambdas mostly capture locals by
 * reference, so those locals must outlive the tasks. Results are read after a point by which the
 * tasks have finished: the queue's destruction, a semaphore, a sync call or shutdown.
 */
#include "platform/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/Semaphore.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(DispatchQueue, RunsAsyncTasksSeriallyInSubmissionOrder) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    {
        // Declared after the counters and in its own block, so the queue has run its tasks and
        // gone before order is read without a lock.
        DispatchQueue queue("test.serial");
        for (int i = 0; i < 100; ++i) {
            queue.async([&, i] {
                // fetch_add returns the value before the increment, so anything but 0 means
                // another task was inside at the same moment.
                if (running.fetch_add(1) != 0) {
                    overlapped = true;
                }
                order.push_back(i);
                running.fetch_sub(1);
            });
        }
    }  // the destructor runs what is queued, then joins
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_FALSE(overlapped);
}

TEST(DispatchQueue, DelayedTasksRunByDeadlineAndNotBeforeIt) {
    DispatchQueue queue("test.after");
    std::mutex mutex;
    std::vector<std::string> order;
    Semaphore done;
    auto start = DispatchQueue::Clock::now();
    DispatchQueue::Clock::time_point lateRan;
    // Submitted in the reverse of the due times: plain submission order would give late, early,
    // now and fail the comparison below.
    queue.after(60ms, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back("late");
        lateRan = DispatchQueue::Clock::now();
        done.signal();
    });
    queue.after(20ms, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back("early");
    });
    queue.async([&] {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back("now");
    });
    ASSERT_TRUE(done.waitFor(5s));
    // The late task signals while it still holds the mutex, so this lock also waits for that task
    // to let go.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "early", "late"}));
    EXPECT_GE(lateRan - start, 60ms);
}

TEST(DispatchQueue, SyncWaitsAndRunsInlineFromTheQueueItself) {
    DispatchQueue queue("test.sync");
    int value = 0;
    ASSERT_TRUE(queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        // A nested sync would deadlock if it did not run inline.
        EXPECT_TRUE(queue.sync([&] { value = 5; }));
    }));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(DispatchQueue, ShutdownDropsPendingDelayedTasksAndRefusesNewOnes) {
    std::atomic<int> ran{0};
    DispatchQueue queue("test.shutdown");
    queue.after(10s, [&] { ran++; });
    queue.async([&] { ran++; });
    auto start = DispatchQueue::Clock::now();
    queue.shutdown();
    // The bound lies well below the 10 s delay, so waiting for the pending task would fail here.
    EXPECT_LT(DispatchQueue::Clock::now() - start, 5s) << "shutdown waited for a delayed task";
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(queue.async([&] { ran++; }));
    EXPECT_FALSE(queue.sync([&] { ran++; }));
    EXPECT_EQ(ran.load(), 1);
}

TEST(DispatchQueue, ThrowingTaskDoesNotStopTheQueue) {
    DispatchQueue queue("test.throw");
    queue.async([] { throw std::runtime_error("boom"); });
    int value = 0;
    // The sync task is queued behind the throwing one, so a worker ended by the exception could
    // not set value.
    ASSERT_TRUE(queue.sync([&] { value = 1; }));
    EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace platform
