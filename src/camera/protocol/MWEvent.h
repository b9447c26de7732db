#pragma once
// Auto-reset event: Set wakes one waiter, and a successful wait clears the flag again.
// Thread-safe.

#include <chrono>
#include <condition_variable>
#include <mutex>

class MWEvent {
public:
    void Set();
    // Blocks until the event is set, then clears it.
    void Wait();
    // True when the event was set before the time ran out (the flag is then cleared).
    bool Wait(long ms);
    void Clear();

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool signalled_ = false;  // guarded by mutex_
};
