#pragma once
// The engine room of one upload service layer instance: one serial queue where its requests run
// one after the other, cancel flags for the requests under way or waiting, cancellable back-off
// waits, and delivery of callbacks on the main queue that stops for good once the instance is
// detached (so nothing arrives after its owner dropped it, even from inside a callback).
// Thread-safe. detach() is called by the owner on destruction, from any thread but the queue's.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "output/sns/SNSHttp.h"
#include "platform/DispatchQueue.h"

struct SNSServiceSettings;

class SNSServiceWorker {
public:
    // One request: its cancel flag, seen by curl and by every wait.
    struct Job {
        std::atomic<bool> cancelled{false};
    };
    // Stays valid in callbacks already queued on the main queue.
    class Gate {
    public:
        bool open() const { return open_.load(); }

    private:
        friend class SNSServiceWorker;
        std::atomic<bool> open_{true};
    };

    explicit SNSServiceWorker(std::string label);
    ~SNSServiceWorker();
    SNSServiceWorker(const SNSServiceWorker&) = delete;
    SNSServiceWorker& operator=(const SNSServiceWorker&) = delete;

    // Runs body on the queue with a fresh job.
    void run(std::function<void(Job&)> body);
    // Runs callback on the main queue unless the worker was detached by then. The callback gets
    // the gate so it can stop between two delegate calls.
    void deliver(std::function<void(const Gate&)> callback);
    // Waits; false when the job was cancelled first.
    bool sleepFor(Job& job, std::chrono::milliseconds wait);
    // Sends the request, retrying answers that retry() calls transient (default: no answer or
    // 5xx) after back-off waits, at most settings.maxRetries times and never past the request's
    // deadline; the last answer comes back.
    SNSHttpResponse sendWithRetry(
        Job& job, const SNSServiceSettings& settings, const SNSHttpRequest& request,
        const std::function<bool(const SNSHttpResponse&)>& retry = nullptr);
    // Cancels every request under way or waiting.
    void cancel();
    // No callback after this returns; cancels, finishes the queue and joins it.
    void detach();

private:
    void finish(const std::shared_ptr<Job>& job);

    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<Job>> jobs_;

    platform::DispatchQueue queue_;  // last: its thread may touch everything above
};
