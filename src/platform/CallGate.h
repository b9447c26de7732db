#pragma once
// Lets a worker make calls out (posts, delegate calls) only until its owner closes the gate:
// close() refuses every later pass and waits for the passes still open, so once it returns no
// call of the worker is running or will start. A pass taken inside another pass on the same
// thread after close() began is refused too, so a nested call cannot deadlock the close.
// close() itself must not be called from inside a pass.
// Thread-safe.

#include <condition_variable>
#include <mutex>

namespace platform {

class CallGate {
public:
    class Pass {
    public:
        explicit Pass(CallGate& gate) : gate_(gate), open_(gate.enter()) {}
        ~Pass() {
            if (open_) {
                gate_.leave();
            }
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const { return open_; }

    private:
        CallGate& gate_;
        const bool open_;
    };

    // Refuses every later pass at once, without waiting.
    void refuse() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    // Refuses, then waits until no pass is open.
    void close() {
        std::unique_lock<std::mutex> lock(mutex_);
        closed_ = true;
        idle_.wait(lock, [this] { return open_ == 0; });
    }

    bool isClosed() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }

private:
    bool enter() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            return false;
        }
        ++open_;
        return true;
    }
    void leave() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --open_;
        }
        idle_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int open_ = 0;  // guarded by mutex_
    bool closed_ = false;
};

}  // namespace platform
