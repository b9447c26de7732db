/*
 * Runs queued closures one at a time on a worker thread that the constructor starts. Tasks from
 * async() and after() land in a map sorted by due time, and run() takes them off its front; sync()
 * adds a semaphore to wait for its task. The map and the stop flag share one mutex, so no task is
 * accepted once shutdown has set the flag.
 */
#include "platform/DispatchQueue.h"

#include <pthread.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/Semaphore.h"

namespace platform {

DispatchQueue::DispatchQueue(std::string label) : label_(std::move(label)) {
    worker_ = std::thread([this] { run(); });
    // Thread names are limited to 15 characters.
    pthread_setname_np(worker_.native_handle(), label_.substr(0, 15).c_str());
}

DispatchQueue::~DispatchQueue() {
    shutdown();
}

bool DispatchQueue::async(Task task) {
    return after(std::chrono::milliseconds(0), std::move(task));
}

bool DispatchQueue::after(std::chrono::milliseconds delay, Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return false;
        }
        // A negative delay counts as zero. The sequence number breaks ties, so two tasks with the
        // same due time run in the order they were added.
        auto due = Clock::now() + std::max(delay, std::chrono::milliseconds(0));
        tasks_.emplace(std::make_pair(due, nextSequence_++), std::move(task));
    }
    wake_.notify_one();
    return true;
}

bool DispatchQueue::sync(const Task& task) {
    // Waiting on the queue's own thread would block the only thread that can run the task.
    if (isCurrent()) {
        task();
        return true;
    }
    Semaphore done(0);
    if (!async([&] {
            task();
            done.signal();
        })) {
        return false;
    }
    done.wait();
    return true;
}

void DispatchQueue::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // A thread cannot join itself, so a task that calls this only sets the flag, and the loop ends
    // later.
    if (worker_.joinable() && !isCurrent()) {
        worker_.join();
    }
}

void DispatchQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (tasks_.empty()) {
            if (stopping_) {
                return;
            }
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            continue;
        }
        auto first = tasks_.begin();
        auto now = Clock::now();
        if (first->first.first > now) {
            if (stopping_) {
                // Delayed work not yet due is dropped at shutdown.
                tasks_.clear();
                return;
            }
            auto due = first->first.first;
            // Wakes early for a task due sooner than the one waited for. begin() stays valid
            // because only this thread removes entries.
            wake_.wait_until(lock, due, [&] {
                return stopping_ || tasks_.begin()->first.first <= Clock::now() ||
                       tasks_.begin()->first.first < due;
            });
            continue;
        }
        // The task leaves the map before the lock is released, so it can call after() or
        // shutdown() without deadlock.
        Task task = std::move(first->second);
        tasks_.erase(first);
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            Log::format("%s : task failed (%s)", label_.c_str(), e.what());
        } catch (...) {
            Log::format("%s : task failed", label_.c_str());
        }
        lock.lock();
    }
}

}  // namespace platform
