#pragma once
// A thread that calls a callback at a steady 60 Hz, standing in for the display's refresh: each
// call carries the time at which the frame being prepared will be shown (one period ahead).
// Ticks are laid on a fixed grid from start(), so they do not drift; a late tick skips ahead.
// Thread rule: start(), stop() and isRunning() are thread-safe; stop() may be called from the
// callback (the thread then ends after the callback returns). Do not destroy the link from its
// own callback.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class DisplayLink {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kRefreshRateHz = 60.0;

    // outputTime: when the frame being prepared reaches the screen.
    using Callback = std::function<void(Clock::time_point outputTime)>;

    explicit DisplayLink(Callback callback);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void start();
    // Returns once no callback runs any more (unless called from the callback itself).
    void stop();
    bool isRunning() const;

    static Clock::duration period();

private:
    void run(uint64_t generation);

    const Callback callback_;

    // Guarded by mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    uint64_t generation_ = 0;  // a thread runs while its generation is the current one
    std::thread thread_;
};

}  // namespace platform
