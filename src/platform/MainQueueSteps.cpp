/*
 * Runs an ordered list of tasks and waits, moved on by delayed callbacks on the main queue. Adding
 * to an idle sequence acts at once, otherwise the item is queued; when a wait ends, its callback
 * runs the queued items up to the next wait or the end of the list. The state sits behind a shared
 * pointer because the sequence may be destroyed while a callback is pending or a step is running.
 */
#include "platform/MainQueueSteps.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/MainQueue.h"

namespace platform {

struct MainQueueSteps::State : std::enable_shared_from_this<State> {
    struct Item {
        Task task;  // empty: a wait of `delay`
        std::chrono::milliseconds delay{0};
    };
    std::deque<Item> items;
    bool waiting = false;
    std::chrono::milliseconds runningDelay{0};  // of the wait in progress

    void startWait(std::chrono::milliseconds delay) {
        waiting = true;
        runningDelay = delay;
        // The callback holds the state weakly: destroying the sequence during a wait frees the
        // queued steps at once, and the late callback does nothing.
        MainQueue::after(delay, [weak = weak_from_this()] {
            if (const std::shared_ptr<State> self = weak.lock()) {
                self->waiting = false;
                self->pump();
            }
        });
    }

    void pump() {
        const std::shared_ptr<State> keep = shared_from_this();  // a step may end the sequence
        while (!waiting && !items.empty()) {
            Item item = std::move(items.front());
            items.pop_front();
            if (!item.task) {
                startWait(item.delay);
                continue;
            }
            // The step runs as on an empty sequence; what was queued behind it follows what it
            // adds.
            std::deque<Item> rest;
            // With A, B and C queued, if A waits and then adds X, the list becomes X, B, C behind
            // A's wait. Without the swap X would land after C.
            rest.swap(items);
            item.task();
            for (Item& r : rest) {
                items.push_back(std::move(r));
            }
        }
    }
};

MainQueueSteps::MainQueueSteps() : state_(std::make_shared<State>()) {}

MainQueueSteps::~MainQueueSteps() = default;

void MainQueueSteps::then(Task task) {
    // In the list an empty task marks a wait, so one must not be queued as a step.
    if (!task) {
        return;
    }
    if (idle()) {
        task();
        return;
    }
    state_->items.push_back({std::move(task), {}});
}

void MainQueueSteps::wait(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) {
        return;
    }
    if (idle()) {
        state_->startWait(delay);
        return;
    }
    state_->items.push_back({Task(), delay});
}

void MainQueueSteps::settle(std::chrono::milliseconds delay) {
    if (!state_->items.empty() && !state_->items.back().task) {
        State::Item& last = state_->items.back();
        last.delay = std::max(last.delay, delay);
        return;
    }
    if (state_->waiting && state_->items.empty()) {
        // Only the excess over the running wait is queued: settle(300) during a wait of 200 adds
        // 100, while settle(150) gives -50, which wait ignores.
        wait(delay - state_->runningDelay);
        return;
    }
    wait(delay);
}

bool MainQueueSteps::idle() const {
    return !state_->waiting && state_->items.empty();
}

}  // namespace platform
