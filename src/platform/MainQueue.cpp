/*
 * Sends each task to the installed executor, or to a built-in queue when none is set. The choice
 * is made anew at each call, so tasks already in the built-in queue stay there when an executor is
 * installed, until drain or runFor runs them. The built-in queue is ordered by due time and then
 * by post number. Whichever thread runs it becomes the main thread, and sync uses that identity to
 * choose between running inline and waiting.
 */
#include "platform/MainQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Semaphore.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The built-in queue: tasks wait here until the main thread drains them.
class BuiltInExecutor final : public MainQueue::Executor {
public:
    // Until a thread runs the queue, the main thread is the one that first used builtIn().
    BuiltInExecutor() : mainThread_(std::this_thread::get_id()) {}

    void post(MainQueue::Task task, std::chrono::milliseconds delay) override {
        // Notified under the lock: after the main thread has taken the task, the poster no
        // longer touches the queue, which may then go (at exit) without a race.
        std::lock_guard<std::mutex> lock(mutex_);
        // A negative delay counts as zero. The sequence number in the key breaks ties, so tasks
        // with equal due times run in the order they were posted.
        auto due = Clock::now() + std::max(delay, std::chrono::milliseconds(0));
        tasks_.emplace(std::make_pair(due, sequence_++), std::move(task));
        wake_.notify_all();
    }

    bool isMainThread() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return mainThread_ == std::this_thread::get_id();
    }

    size_t runUntil(Clock::time_point end, bool waitForWork) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            mainThread_ = std::this_thread::get_id();
        }
        size_t ran = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            auto now = Clock::now();
            if (!tasks_.empty() && tasks_.begin()->first.first <= now) {
                // The task leaves the map before the lock is dropped, so it can post further
                // tasks, or run the queue itself, without deadlock and without being run twice.
                auto task = std::move(tasks_.begin()->second);
                tasks_.erase(tasks_.begin());
                lock.unlock();
                task();
                ++ran;
                lock.lock();
                continue;
            }
            // Reached only when nothing is due: tasks that a running task posts without delay run
            // in the same call, even past the end time.
            if (!waitForWork || now >= end) {
                return ran;
            }
            auto wakeAt = end;
            if (!tasks_.empty() && tasks_.begin()->first.first < wakeAt) {
                wakeAt = tasks_.begin()->first.first;
            }
            // Each post raises sequence_, so a change means a new task that may be due before
            // wakeAt. With a task due in 50 ms, a post for 10 ms ends the wait and the loop works
            // out the shorter one; a spurious wake-up changes nothing and goes on waiting.
            const uint64_t seen = sequence_;
            wake_.wait_until(lock, wakeAt, [&] { return sequence_ != seen; });
        }
    }

private:
    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::multimap<std::pair<Clock::time_point, uint64_t>, MainQueue::Task> tasks_;
    uint64_t sequence_ = 0;
    std::thread::id mainThread_;
};

std::mutex gExecutorMutex;  // guards gExecutor

BuiltInExecutor& builtIn() {
    static BuiltInExecutor executor;
    return executor;
}

std::shared_ptr<MainQueue::Executor>& installed() {
    static std::shared_ptr<MainQueue::Executor> executor;
    return executor;
}

// The executor in use, held for the duration of one call.
std::shared_ptr<MainQueue::Executor> current() {
    std::lock_guard<std::mutex> lock(gExecutorMutex);
    return installed();
}

}  // namespace

void MainQueue::async(Task task) {
    after(std::chrono::milliseconds(0), std::move(task));
}

void MainQueue::after(std::chrono::milliseconds delay, Task task) {
    if (auto executor = current()) {
        executor->post(std::move(task), delay);
    } else {
        builtIn().post(std::move(task), delay);
    }
}

void MainQueue::sync(const Task& task) {
    if (isMainThread()) {
        task();
        return;
    }
    // The lambda refers to this frame's variables, which stay valid because the frame blocks until
    // the signal. The main thread must be running its queue for the wait to end.
    Semaphore done(0);
    async([&] {
        task();
        done.signal();
    });
    done.wait();
}

bool MainQueue::isMainThread() {
    if (auto executor = current()) {
        return executor->isMainThread();
    }
    return builtIn().isMainThread();
}

void MainQueue::setExecutor(std::shared_ptr<Executor> executor) {
    std::lock_guard<std::mutex> lock(gExecutorMutex);
    installed() = std::move(executor);
}

size_t MainQueue::drain() {
    return builtIn().runUntil(Clock::now(), false);
}

size_t MainQueue::runFor(std::chrono::milliseconds duration) {
    return builtIn().runUntil(Clock::now() + duration, true);
}

}  // namespace platform
