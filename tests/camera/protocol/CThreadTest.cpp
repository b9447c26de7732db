// Message-loop threads: queue limits, the quit id, restarts, and the auto-reset event.

#include "camera/protocol/CThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "camera/protocol/MWEvent.h"

namespace {

// Records dispatched ids; the first message blocks until released.
class Probe : public CThread {
public:
    Probe() : CThread("Probe") {}
    // The loop thread calls DispatchMsg and uses the members below, so it must end here: by the
    // time the base destructor runs, they are already gone.
    ~Probe() override { Terminate(); }

    void release() { gate_.Set(); }
    std::vector<int64_t> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    bool waitSeen(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return seen_.size() >= n; });
    }
    // Until the first message has been taken off the queue and blocks.
    bool waitBlocking() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return blocking_; });
    }
    // Set before Start. It is cleared by the first message that sees it, so later messages pass,
    // also after a restart.
    std::atomic<bool> blockFirst{false};
    std::atomic<int> discarded{0};

protected:
    void DispatchMsg(const CMsg* msg) override {
        if (blockFirst.exchange(false)) {
            {
                // The inner scope gives the mutex back before the wait on the gate; holding it
                // would block waitBlocking() and seen() as long as the message hangs.
                std::lock_guard<std::mutex> lock(mutex_);
                blocking_ = true;
                changed_.notify_all();
            }
            gate_.Wait();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(msg->id);
        changed_.notify_all();
    }
    // Counts the messages that the loop dropped without dispatching them.
    void DiscardMsg(const CMsg*) override { ++discarded; }

private:
    static constexpr std::chrono::seconds kDeadline{5};
    MWEvent gate_;
    std::mutex mutex_;  // guards seen_ and blocking_
    std::condition_variable changed_;
    std::vector<int64_t> seen_;
    bool blocking_ = false;
};

TEST(CThread, PostsFailBeforeStartAndAfterTerminate) {
    Probe p;
    EXPECT_FALSE(p.PostMsg(1));
    p.Start();
    EXPECT_TRUE(p.PostMsg(1));
    ASSERT_TRUE(p.waitSeen(1));
    p.Terminate();
    EXPECT_FALSE(p.PostMsg(2));
    EXPECT_FALSE(p.IsStarted());
}

TEST(CThread, QueueHoldsTwentyAndRefusesTheTwentyFirst) {
    Probe p;
    p.blockFirst = true;
    p.Start();
    ASSERT_TRUE(p.PostMsg(100));
    ASSERT_TRUE(p.waitBlocking());  // taken out: the queue is empty again
    for (int i = 0; i < CThread::kQueueCapacity; ++i) {
        ASSERT_TRUE(p.PostMsg(i)) << i;
    }
    EXPECT_FALSE(p.PostMsg(99));
    p.release();
    // 21 is the blocked message plus the twenty queued ones. The refused 99 must not show up among
    // them.
    ASSERT_TRUE(p.waitSeen(21));
    std::vector<int64_t> expected = {100};
    for (int i = 0; i < CThread::kQueueCapacity; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(expected, p.seen());
    EXPECT_TRUE(p.PostMsg(7));
}

TEST(CThread, QuitIdIsNeverDispatchedAndDoesNotEndTheLoop) {
    Probe p;
    p.Start();
    // The post itself succeeds; the id is dropped later, in the loop. Message 5, posted behind it,
    // proves that the loop went on.
    EXPECT_TRUE(p.PostMsg(CMsg::kQuit));
    EXPECT_TRUE(p.PostMsg(5));
    ASSERT_TRUE(p.waitSeen(1));
    EXPECT_EQ(std::vector<int64_t>{5}, p.seen());
    EXPECT_TRUE(p.IsRunning());
}

TEST(CThread, StopEndsAfterTheMessageInHandAndRestartBeginsEmpty) {
    Probe p;
    p.blockFirst = true;
    p.Start();
    ASSERT_TRUE(p.PostMsg(1));
    ASSERT_TRUE(p.waitBlocking());
    ASSERT_TRUE(p.PostMsg(2));
    ASSERT_TRUE(p.PostMsg(3));
    // Stop comes before the release, so the loop finds the stop request as soon as message 1 is
    // done. Messages 2 and 3 are then discarded, which gives the count of 2.
    p.Stop();
    p.release();
    p.Terminate();
    EXPECT_EQ(std::vector<int64_t>{1}, p.seen());
    EXPECT_EQ(2, p.discarded.load());
    p.Start();
    ASSERT_TRUE(p.PostMsg(4));
    ASSERT_TRUE(p.waitSeen(2));
    // Probe keeps its record over the restart, so 1 is still there, while 2 and 3 must not come
    // back from the old queue.
    EXPECT_EQ((std::vector<int64_t>{1, 4}), p.seen());
}

TEST(CThread, TerminateRightAfterStartDoesNotHang) {
    // Whether Terminate comes before the new thread has begun its loop depends on timing, so one
    // round would prove little.
    for (int i = 0; i < 50; ++i) {
        Probe p;
        p.Start();
        p.Terminate();
    }
}

TEST(MWEvent, SignalledWaitReturnsAtOnceAndClears) {
    MWEvent e;
    e.Set();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(e.Wait(1000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // The first wait used up the signal, so this one runs its full 30 ms and returns false.
    EXPECT_FALSE(e.Wait(30));
}

}  // namespace
