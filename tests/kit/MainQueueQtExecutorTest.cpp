/*
 * Checks that tasks given to the main queue by a worker thread run on the GUI thread, in order,
 * after a delay or while the worker waits. The queue is served by Qt's event loop, so each test
 * must pump events itself before it looks at results.
 */
#include "kit/MainQueueQtExecutor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <thread>
#include <vector>

namespace kit {
namespace {

using namespace std::chrono_literals;

// The test main has bound the main queue to the application's event loop.
void processUntil(const std::function<bool()>& done) {
    // Gives up after five seconds, so a lost task ends in failed expectations, not a hang.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST(MainQueueQtExecutor, TasksFromWorkersRunOnTheGuiThreadInOrder) {
    std::vector<int> order;
    std::vector<bool> onMain;
    std::thread worker([&] {
        EXPECT_FALSE(platform::MainQueue::isMainThread());
        for (int i = 0; i < 5; ++i) {
            platform::MainQueue::async([&, i] {
                order.push_back(i);
                onMain.push_back(platform::MainQueue::isMainThread());
            });
        }
    });
    worker.join();
    processUntil([&] { return order.size() == 5; });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(onMain, std::vector<bool>(5, true));
}

TEST(MainQueueQtExecutor, DelayedAndSyncTasksFromWorkers) {
    bool delayed = false;
    bool synced = false;
    QElapsedTimer timer;
    timer.start();
    qint64 delayedAt = 0;
    std::thread worker([&] {
        platform::MainQueue::after(30ms, [&] {
            delayed = true;
            delayedAt = timer.elapsed();
        });
        platform::MainQueue::sync([&] { synced = true; });
    });
    // The loop must turn before the join: sync holds the worker until its block has run here, so
    // joining first would deadlock.
    processUntil([&] { return delayed && synced; });
    worker.join();
    EXPECT_TRUE(synced);
    EXPECT_TRUE(delayed);
    EXPECT_GE(delayedAt, 30);
}

}  // namespace
}  // namespace kit
