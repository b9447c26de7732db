/*
 * Runs requests as jobs on a serial queue and passes their callbacks to the main queue through a
 * shared gate. A job stays listed from before it is queued until its body returns, which is how a
 * cancel reaches running and waiting requests alike. Detaching closes the gate, then cancels, so
 * that back-off waits end early and the queue can shut down soon.
 */
#include "output/sns/SNSServiceWorker.h"

#include <algorithm>

#include "output/sns/SNSServiceSettings.h"
#include "platform/MainQueue.h"

SNSServiceWorker::SNSServiceWorker(std::string label) : queue_(std::move(label)) {}

SNSServiceWorker::~SNSServiceWorker() {
    detach();
}

void SNSServiceWorker::run(std::function<void(Job&)> body) {
    auto job = std::make_shared<Job>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Listed before queuing: a body that finished first would find nothing to remove and leave
        // its job behind.
        jobs_.push_back(job);
    }
    const bool queued = queue_.async([this, job, body = std::move(body)] {
        body(*job);
        finish(job);
    });
    if (!queued) {
        finish(job);
    }
}

void SNSServiceWorker::finish(const std::shared_ptr<Job>& job) {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
}

void SNSServiceWorker::deliver(std::function<void(const Gate&)> callback) {
    std::shared_ptr<Gate> gate = gate_;
    if (!gate->open()) {
        return;
    }
    // Captures the gate and not the worker, which may be gone when this runs. The second check
    // catches a detach made since queuing.
    platform::MainQueue::async([gate, callback = std::move(callback)] {
        if (gate->open()) {
            callback(*gate);
        }
    });
}

bool SNSServiceWorker::sleepFor(Job& job, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The flag is set under the same mutex, so a cancel cannot slip in unnoticed between the check
    // and the wait.
    wake_.wait_until(lock, deadline, [&job] { return job.cancelled.load(); });
    return !job.cancelled.load();
}

void SNSServiceWorker::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& job : jobs_) {
        job->cancelled = true;
    }
    wake_.notify_all();
}

void SNSServiceWorker::detach() {
    gate_->open_ = false;
    cancel();
    // Shutdown joins the queue's thread, which cannot wait for itself.
    if (!queue_.isCurrent()) {
        queue_.shutdown();
    }
}

SNSHttpResponse SNSServiceWorker::sendWithRetry(
    Job& job, const SNSServiceSettings& settings, const SNSHttpRequest& request,
    const std::function<bool(const SNSHttpResponse&)>& retry) {
    for (int attempt = 1;; ++attempt) {
        SNSHttpResponse response = SNSHttp::perform(request, job.cancelled);
        const bool transient = retry ? retry(response) : response.transient();
        // The first try counts as attempt 1, so maxRetries 5 allows six sends.
        if (response.cancelled || !transient || attempt > settings.maxRetries ||
            response.pastDeadline) {
            return response;
        }
        const std::chrono::milliseconds wait = settings.retryWait(attempt);
        if (request.deadline && std::chrono::steady_clock::now() + wait >= *request.deadline) {
            response.pastDeadline = true;  // no time left for another try
            return response;
        }
        if (!sleepFor(job, wait)) {
            response.cancelled = true;
            return response;
        }
    }
}
