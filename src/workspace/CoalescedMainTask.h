#pragma once
// A main-queue task that never piles up: a request while one run is still waiting is folded into
// that run, so a held main thread finds at most one run afterwards, and the requesting thread
// never waits for it. The task reads the newest state itself when it runs.
// Thread rule: made, destroyed and run on the main thread; request() from any thread. Once the
// object is gone, a run still queued does nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace workspace {

class CoalescedMainTask {
public:
    explicit CoalescedMainTask(std::function<void()> task);
    ~CoalescedMainTask();
    CoalescedMainTask(const CoalescedMainTask&) = delete;
    CoalescedMainTask& operator=(const CoalescedMainTask&) = delete;

    void request();
    uint64_t requests() const { return shared_->requests.load(); }
    uint64_t runs() const { return shared_->runs.load(); }

private:
    struct Shared {
        std::function<void()> task;  // main thread only; emptied when the owner goes
        std::atomic<bool> pending{false};
        std::atomic<uint64_t> requests{0};
        std::atomic<uint64_t> runs{0};
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace workspace
