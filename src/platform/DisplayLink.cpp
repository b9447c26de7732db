/*
 * Calls a callback once per refresh period from a thread of its own, with the lock released during
 * the call. start() gives each new thread a generation number, and run() goes on only while the
 * link is running and that number is current. A thread is joined outside the mutex, because its
 * loop needs the mutex to see that it must end.
 */
#include "platform/DisplayLink.h"

#include <exception>

#include "platform/Log.h"

namespace platform {

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {}

DisplayLink::~DisplayLink() {
    stop();
    std::thread leftover;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        leftover = std::move(thread_);
    }
    if (leftover.joinable()) {
        leftover.join();
    }
}

DisplayLink::Clock::duration DisplayLink::period() {
    // The cast drops the fraction: on a nanosecond clock 1/60 s becomes 16,666,666 ticks.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / kRefreshRateHz));
}

void DisplayLink::start() {
    std::thread finished;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            return;
        }
        running_ = true;
        // A new generation here would end the very loop that is calling, and joining it would be a
        // thread waiting for itself.
        if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
            // Restarted from the callback after a stop there: the running loop carries on.
            return;
        }
        generation = ++generation_;
        finished = std::move(thread_);
    }
    // A thread left by a stop from inside its callback ends once it sees the new generation.
    wake_.notify_all();
    if (finished.joinable()) {
        finished.join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock was free during the join, so another start() or stop() may have come in between;
    // only the latest start that still holds creates the thread.
    if (running_ && generation == generation_ && !thread_.joinable()) {
        thread_ = std::thread(&DisplayLink::run, this, generation);
    }
}

void DisplayLink::stop() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        // From the callback the handle stays in thread_, so that a later start() or the destructor
        // can join it.
        if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
            wake_.notify_all();
            return;
        }
        worker = std::move(thread_);
    }
    wake_.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

bool DisplayLink::isRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

void DisplayLink::run(uint64_t generation) {
    const Clock::duration step = period();
    Clock::time_point next = Clock::now() + step;
    std::unique_lock<std::mutex> lock(mutex_);
    const auto stopped = [this, generation] { return !running_ || generation != generation_; };
    while (!stopped()) {
        if (wake_.wait_until(lock, next, stopped)) {
            break;
        }
        const Clock::time_point tick = next;
        next += step;
        const Clock::time_point now = Clock::now();
        if (now >= next) {
            // Fell behind by a whole frame or more: skip the missed refreshes.
            const auto missed = (now - tick) / step;
            // Stays on the grid: 40 ms after the tick, two periods of 16.7 ms have passed, so the
            // next tick lies three periods after it, at about 50 ms.
            next = tick + step * (missed + 1);
        }
        lock.unlock();
        try {
            callback_(tick + step);
        } catch (const std::exception& error) {
            Log::format("DisplayLink : callback threw: %s", error.what());
        } catch (...) {
            Log::line("DisplayLink : callback threw");
        }
        lock.lock();
    }
}

}  // namespace platform
