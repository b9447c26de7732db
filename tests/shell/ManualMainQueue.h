#pragma once
// A main queue the test drives: tasks wait with the delay they were given on a clock that only
// the test moves, so every timer of the shell is checked by its scheduled delay and its order,
// never by waiting. Tasks posted from other threads (the camera link) wait until the test runs
// the queue. Thread-safe to post; run on the test's thread.

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"

namespace shell::testing {

class ManualMainQueue : public platform::MainQueue::Executor {
public:
    using Ms = std::chrono::milliseconds;

    static std::shared_ptr<ManualMainQueue> install() {
        auto queue = std::make_shared<ManualMainQueue>();
        platform::MainQueue::setExecutor(queue);
        return queue;
    }

    void post(platform::MainQueue::Task task, Ms delay) override {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back({now_ + delay, next_++, std::move(task)});
        if (delay.count() > 0) {
            delays_.push_back(delay);
        }
        changed_.notify_all();
    }
    bool isMainThread() const override { return std::this_thread::get_id() == owner_; }

    // Runs every task due now, also those that running tasks post; answers how many ran.
    size_t runReady() {
        size_t ran = 0;
        for (;;) {
            platform::MainQueue::Task task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                auto due = std::min_element(tasks_.begin(), tasks_.end(), [](auto& a, auto& b) {
                    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
                });
                if (due == tasks_.end() || due->due > now_) {
                    break;
                }
                task = std::move(due->task);
                tasks_.erase(due);
            }
            task();
            ++ran;
        }
        QCoreApplication::processEvents();
        return ran;
    }
    // Moves the clock forward step by step through every due time on the way.
    void advance(Ms by) {
        const Ms end = now() + by;
        for (;;) {
            Ms nextDue = end;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (const auto& t : tasks_) {
                    if (t.due > now_ && t.due < nextDue) {
                        nextDue = t.due;
                    }
                }
                now_ = nextDue;
            }
            runReady();
            if (nextDue >= end) {
                return;
            }
        }
    }
    // Runs the queue until the condition holds or the wall-clock deadline passes (for work done
    // on other threads).
    bool runUntil(const std::function<bool()>& condition, Ms deadline = Ms(8000)) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            runReady();
            if (condition()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait_for(lock, Ms(10));
        }
    }
    // The delays handed over so far, in order, and the ones still waiting.
    std::vector<Ms> delays() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return delays_;
    }
    void clearDelays() {
        std::lock_guard<std::mutex> lock(mutex_);
        delays_.clear();
    }
    size_t waiting() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return tasks_.size();
    }
    Ms now() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }

private:
    struct Entry {
        Ms due;
        uint64_t seq;
        platform::MainQueue::Task task;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> tasks_;
    std::vector<Ms> delays_;
    uint64_t next_ = 0;
    Ms now_{0};
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace shell::testing
