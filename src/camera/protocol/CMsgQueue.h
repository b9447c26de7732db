#pragma once
// Bounded first-in first-out ring of messages; it owns what it holds. Thread-safe.

#include <memory>
#include <mutex>
#include <vector>

#include "camera/protocol/CMsg.h"

class CMsgQueue {
public:
    explicit CMsgQueue(int capacity);
    virtual ~CMsgQueue() = default;

    // False and nothing stored when the ring is full.
    bool Push(std::unique_ptr<CMsg> msg);
    // The oldest message and ok true; null and ok false when empty.
    std::unique_ptr<CMsg> Pop(bool* ok);
    int held() const;
    int capacity() const { return capacity_; }

private:
    const int capacity_;
    mutable std::mutex mutex_;  // guards everything below
    std::vector<std::unique_ptr<CMsg>> slots_;
    int writeIndex_ = 0;
    int readIndex_ = 0;
    int held_ = 0;
};
