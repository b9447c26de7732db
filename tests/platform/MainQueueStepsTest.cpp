/*
 * Tests a sequence of steps and waits on the main queue, with time in the hands of the test. The
 * fixture installs an executor that keeps delayed tasks in a list. A test adds steps and waits,
 * then runs the held tasks one by one and compares the order of the steps and the delays asked
 * for. Steps with no wait ahead of them run within then() and never reach the executor.
 */
#include "platform/MainQueueSteps.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainQueue.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The main queue as the test runs it: every delayed task is held with its delay until the test
// lets the next one run, so no test waits for a clock.
struct HeldQueue : MainQueue::Executor {
    struct Held {
        MainQueue::Task task;
        std::chrono::milliseconds delay;
    };
    std::deque<Held> held;
    void post(MainQueue::Task task, std::chrono::milliseconds delay) override {
        // Kept in order of arrival, not sorted by delay; that is enough for a sequence that has
        // one wait posted at a time.
        held.push_back({std::move(task), delay});
    }
    bool isMainThread() const override { return true; }
    // Runs the oldest held task and answers its delay.
    std::chrono::milliseconds runNext() {
        // Taken off the list before it runs, because the task may post the next wait to the same
        // list. The list must not be empty: front() on an empty deque is undefined.
        Held next = std::move(held.front());
        held.pop_front();
        next.task();
        return next.delay;
    }
};

class MainQueueStepsTest : public ::testing::Test {
protected:
    void SetUp() override { MainQueue::setExecutor(queue); }
    // The executor is set for the whole process, so leaving it in place would send the tasks of
    // later tests into this fixture's queue.
    void TearDown() override { MainQueue::setExecutor(nullptr); }

    std::shared_ptr<HeldQueue> queue = std::make_shared<HeldQueue>();
    std::vector<std::string> ran;
};

TEST_F(MainQueueStepsTest, StepsWithoutAWaitRunAtOnceAndScheduleNothing) {
    MainQueueSteps steps;
    steps.then([&] { ran.push_back("a"); });
    steps.then([&] { ran.push_back("b"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(steps.idle());
    EXPECT_TRUE(queue->held.empty());
    steps.wait(0ms);
    EXPECT_TRUE(steps.idle()) << "a wait of nothing is no wait";
    EXPECT_TRUE(queue->held.empty());
}

TEST_F(MainQueueStepsTest, AStepBehindAWaitRunsWhenTheDelayHasPassedOnTheMainQueue) {
    MainQueueSteps steps;
    steps.then([&] { ran.push_back("before"); });
    steps.wait(500ms);
    steps.then([&] { ran.push_back("after"); });
    steps.wait(300ms);
    steps.then([&] { ran.push_back("last"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"before"}));
    EXPECT_FALSE(steps.idle());
    ASSERT_EQ(queue->held.size(), 1u) << "one wait at a time";
    // Running this task runs "after" and then reaches the second wait, which is posted just now,
    // so its 300 ms count from here and not from the start.
    EXPECT_EQ(queue->runNext(), 500ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "after"}));
    ASSERT_EQ(queue->held.size(), 1u);
    EXPECT_EQ(queue->runNext(), 300ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "after", "last"}));
    EXPECT_TRUE(steps.idle());
    EXPECT_TRUE(queue->held.empty());
}

TEST_F(MainQueueStepsTest, WhatAStepAddsComesBeforeWhatWasQueuedBehindIt) {
    MainQueueSteps steps;
    // The shape of nested calls: an inner call waits, the outer one goes on after it.
    const auto inner = [&] {
        ran.push_back("inner");
        steps.wait(500ms);
        steps.then([&] { ran.push_back("inner done"); });
    };
    steps.wait(100ms);
    // When this step runs, "next" is already queued. What it adds goes in front, giving: wait 500
    // ms, "inner done", "outer done", "next".
    steps.then([&] {
        ran.push_back("outer");
        inner();
        steps.then([&] { ran.push_back("outer done"); });
    });
    steps.then([&] { ran.push_back("next"); });
    EXPECT_EQ(queue->runNext(), 100ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(queue->runNext(), 500ms);
    EXPECT_EQ(ran,
              (std::vector<std::string>{"outer", "inner", "inner done", "outer done", "next"}));
    EXPECT_TRUE(steps.idle());
}

TEST_F(MainQueueStepsTest, AGoneSequenceDropsItsStepsAndAStepMayEndItsSequence) {
    auto steps = std::make_unique<MainQueueSteps>();
    steps->wait(500ms);
    steps->then([&] { ran.push_back("dropped"); });
    // The wait already posted stays in the executor and outlives the sequence; running it must
    // find the sequence gone and do nothing.
    steps.reset();
    queue->runNext();
    EXPECT_TRUE(ran.empty());

    steps = std::make_unique<MainQueueSteps>();
    steps->wait(500ms);
    steps->then([&] {
        ran.push_back("ends it");
        // Destroys the sequence from within its own step, so whatever called the step must not use
        // the sequence once the step returns.
        steps.reset();
    });
    queue->runNext();
    EXPECT_EQ(ran, (std::vector<std::string>{"ends it"}));
}

TEST_F(MainQueueStepsTest, ASettleRightBehindAWaitOverlapsItAndAfterAStepWaitsInFull) {
    // A settle counts the wait directly before it as part of its own time: behind a running 300 ms
    // wait, a settle of 500 ms adds 200 ms. With nothing before it, or a step in between, it waits
    // in full.
    const struct {
        const char* what;
        std::function<void(MainQueueSteps&)> before;
        std::chrono::milliseconds settle;
        std::vector<std::chrono::milliseconds> waits;
    } kCases[] = {
        {"behind a running wait as long", [](MainQueueSteps& s) { s.wait(500ms); }, 500ms,
         {500ms}},
        {"behind a running shorter wait",
         [](MainQueueSteps& s) { s.wait(300ms); }, 500ms, {300ms, 200ms}},
        {"behind a queued wait", [](MainQueueSteps& s) {
             s.wait(100ms);
             s.then([] {});
             // This wait is still queued when settle comes, so the two merge into one of 500 ms
             // instead of 200 ms followed by 300 ms.
             s.wait(200ms);
         },
         500ms, {100ms, 500ms}},
        {"behind a queued step", [](MainQueueSteps& s) {
             s.wait(500ms);
             // Even an empty step breaks the overlap, because the settling time has to start after
             // the step has run.
             s.then([] {});
         },
         500ms, {500ms, 500ms}},
        {"on an idle sequence", [](MainQueueSteps&) {}, 500ms, {500ms}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        MainQueueSteps steps;
        c.before(steps);
        steps.settle(c.settle);
        bool after = false;
        steps.then([&] { after = true; });
        std::vector<std::chrono::milliseconds> waited;
        // Running one wait may post the next, so the list is looked at again after each; the
        // delays collected are the waits in the order they were posted.
        while (!queue->held.empty()) {
            waited.push_back(queue->runNext());
        }
        EXPECT_EQ(waited, c.waits);
        EXPECT_TRUE(after);
        EXPECT_TRUE(steps.idle());
    }
}

}  // namespace
}  // namespace platform
