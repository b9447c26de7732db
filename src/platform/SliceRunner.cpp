/*
 * Spreads the slices of one job over waiting worker threads and the calling thread, through fields
 * guarded by one mutex. runSlices publishes the job and advances generation_, which wakes the
 * workers; they and the caller then draw slice numbers in takeSlices until none is left. The
 * caller waits for the finished count before it clears the job.
 */
#include "platform/SliceRunner.h"

#include <sched.h>

#include <algorithm>

namespace platform {

SliceRunner::SliceRunner(int threads) {
    const int extra = std::max(0, threads - 1);
    workers_.reserve(static_cast<size_t>(extra));
    for (int i = 0; i < extra; ++i) {
        workers_.emplace_back([this] { workerLoop(); });
    }
}

SliceRunner::~SliceRunner() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) {
        t.join();
    }
}

int SliceRunner::availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// Takes slices until none is left; lock holds mutex_ on entry and on return.
void SliceRunner::takeSlices(std::unique_lock<std::mutex>& lock) {
    while (call_ != nullptr && next_ < slices_) {
        const int slice = next_++;
        // Copied under the lock, which is released during the call so that slices can run in
        // parallel.
        const Call call = call_;
        void* const context = context_;
        lock.unlock();
        call(context, slice);
        lock.lock();
        if (++finished_ == slices_) {
            done_.notify_all();
        }
    }
}

void SliceRunner::workerLoop() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) {
            return;
        }
        // A worker that wakes after the job has ended finds call_ null and simply waits again.
        seen = generation_;
        takeSlices(lock);
    }
}

void SliceRunner::runSlices(int slices, void* context, Call call) {
    if (slices <= 0) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    context_ = context;
    call_ = call;
    slices_ = slices;
    next_ = 0;
    finished_ = 0;
    ++generation_;
    if (!workers_.empty()) {
        wake_.notify_all();
    }
    takeSlices(lock);
    // Running out of slices to take is not enough: workers may still be using context.
    done_.wait(lock, [&] { return finished_ == slices_; });
    call_ = nullptr;
    context_ = nullptr;
}

}  // namespace platform
