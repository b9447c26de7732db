/*
 * Keeps the event as a flag under a mutex, so a Set that comes before the Wait is not lost, while
 * several Sets before one Wait count once.
 */
#include "camera/protocol/MWEvent.h"

void MWEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    // Notifying after the unlock spares the woken thread from blocking on the mutex.
    cond_.notify_one();
}

void MWEvent::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

bool MWEvent::Wait(long ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A steady clock: a wall-clock step must not stretch or cut a protocol time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (!cond_.wait_until(lock, deadline, [this] { return signalled_; })) {
        return false;
    }
    signalled_ = false;
    return true;
}

void MWEvent::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}
