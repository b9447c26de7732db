/*
 * Shared state carries the time and the pending flag, so a queued step can outlive the object that
 * queued it.
 */
#include "viewer/LatestFrameTime.h"

#include "platform/MainQueue.h"

namespace viewer {

LatestFrameTime::LatestFrameTime(Handler handler)
    : state_(std::make_shared<State>()), queued_(state_->queued) {
    state_->handler = std::move(handler);
}

void LatestFrameTime::offer(double seconds) {
    state_->seconds.store(seconds);
    if (state_->queued.exchange(true)) {
        return;  // the queued step will read this time
    }
    platform::MainQueue::async([weak = std::weak_ptr<State>(state_)] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) {
            return;
        }
        // Clearing before the load matters: a time offered after it queues its own step and is not
        // lost.
        state->queued.store(false);
        state->handler(state->seconds.load());
    });
}

}  // namespace viewer
