#pragma once
// A first-in first-out queue of at most `capacity` items between two threads: push waits while
// it is full, pop while it is empty; close() wakes both, after which push refuses and pop
// answers what is left, then nothing. The ring is made once, so passing items allocates nothing.
// Thread-safe.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

template <class T>
class BoundedQueue {
public:
    explicit BoundedQueue(size_t capacity) : ring_(capacity > 0 ? capacity : 1) {}

    // False when the queue was closed (the item is dropped).
    bool push(T item) {
        std::unique_lock<std::mutex> lock(mutex_);
        notFull_.wait(lock, [this] { return closed_ || count_ < ring_.size(); });
        if (closed_) {
            return false;
        }
        ring_[(head_ + count_) % ring_.size()] = std::move(item);
        ++count_;
        lock.unlock();
        notEmpty_.notify_one();
        return true;
    }

    // The oldest item; nothing once the queue is closed and empty.
    std::optional<T> pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        notEmpty_.wait(lock, [this] { return closed_ || count_ > 0; });
        if (count_ == 0) {
            return std::nullopt;
        }
        std::optional<T> item = std::move(ring_[head_]);
        ring_[head_].reset();
        head_ = (head_ + 1) % ring_.size();
        --count_;
        lock.unlock();
        notFull_.notify_one();
        return item;
    }

    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        notFull_.notify_all();
        notEmpty_.notify_all();
    }

    // Drops every item still queued.
    void clear() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& slot : ring_) {
                slot.reset();
            }
            head_ = 0;
            count_ = 0;
        }
        notFull_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable notFull_;
    std::condition_variable notEmpty_;
    std::vector<std::optional<T>> ring_;  // guarded by mutex_, like the fields below
    size_t head_ = 0;
    size_t count_ = 0;
    bool closed_ = false;
};

}  // namespace platform
