#pragma once
// One plain (not recursive) mutex shared by the protocol threads, the watchdog and the live-view
// client. Thread-safe; lockable with std::lock_guard.

#include <mutex>

class MWMutex {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
};
