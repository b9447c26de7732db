#include "workspace/CoalescedMainTask.h"

#include <utility>

#include "platform/MainQueue.h"

namespace workspace {

CoalescedMainTask::CoalescedMainTask(std::function<void()> task)
    : shared_(std::make_shared<Shared>()) {
    shared_->task = std::move(task);
}

CoalescedMainTask::~CoalescedMainTask() {
    shared_->task = nullptr;
}

void CoalescedMainTask::request() {
    shared_->requests.fetch_add(1);
    if (shared_->pending.exchange(true)) {
        return;  // the waiting run will see this request's state
    }
    platform::MainQueue::async([shared = shared_] {
        // Cleared before the task reads anything, so a request during the run queues the next.
        shared->pending.store(false);
        if (shared->task) {
            shared->runs.fetch_add(1);
            shared->task();
        }
    });
}

}  // namespace workspace
