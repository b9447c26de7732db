#pragma once
// Hands the newest frame time from the display link's thread to the main queue: the poster only
// stores the time in an atomic and queues at most one main-queue step; the step reads the newest
// time when it runs, so a slow main thread skips frames instead of piling up steps.
// Thread rule: offer() from any thread; made, destroyed and handled on the main thread (a step
// queued before destruction does nothing).

#include <atomic>
#include <functional>
#include <memory>

namespace viewer {

class LatestFrameTime {
public:
    using Handler = std::function<void(double seconds)>;

    explicit LatestFrameTime(Handler handler);
    LatestFrameTime(const LatestFrameTime&) = delete;
    LatestFrameTime& operator=(const LatestFrameTime&) = delete;

    void offer(double seconds);
    bool isQueued() const { return queued_.load(); }

private:
    struct State {
        Handler handler;
        std::atomic<double> seconds{0};
        std::atomic<bool> queued{false};
    };
    std::shared_ptr<State> state_;  // queued steps hold it weakly
    std::atomic<bool>& queued_;
};

}  // namespace viewer
