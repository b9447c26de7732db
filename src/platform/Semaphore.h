#pragma once
// A counting semaphore with a timed wait. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class Semaphore {
public:
    explicit Semaphore(long initial = 0) : count_(initial) {}

    void signal() {
        // Notified under the lock: a waiter that wakes may destroy the semaphore at once (a
        // sync on a queue keeps it on its stack), so nothing may touch it after the unlock.
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        available_.notify_one();
    }

    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        available_.wait(lock, [this] { return count_ > 0; });
        --count_;
    }

    // False when the time ran out before a signal.
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!available_.wait_for(lock, timeout, [this] { return count_ > 0; })) {
            return false;
        }
        --count_;
        return true;
    }

private:
    std::mutex mutex_;  // guards count_
    std::condition_variable available_;
    long count_;
};

}  // namespace platform
