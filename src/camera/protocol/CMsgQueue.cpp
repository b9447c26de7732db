/*
 * Push fills the slot at writeIndex_ and Pop empties the one at readIndex_, both under one mutex.
 * Equal indexes can mean full or empty, so held_ decides.
 */
#include "camera/protocol/CMsgQueue.h"

// At least one slot, so the modulo never divides by zero.
CMsgQueue::CMsgQueue(int capacity) : capacity_(capacity > 0 ? capacity : 1) {
    slots_.resize(static_cast<size_t>(capacity_));
}

bool CMsgQueue::Push(std::unique_ptr<CMsg> msg) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ >= capacity_) {
        return false;
    }
    slots_[static_cast<size_t>(writeIndex_)] = std::move(msg);
    // With capacity 3, index 2 wraps to 0.
    writeIndex_ = (writeIndex_ + 1) % capacity_;
    ++held_;
    return true;
}

std::unique_ptr<CMsg> CMsgQueue::Pop(bool* ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ == 0) {
        if (ok != nullptr) {
            *ok = false;
        }
        return nullptr;
    }
    std::unique_ptr<CMsg> msg = std::move(slots_[static_cast<size_t>(readIndex_)]);
    readIndex_ = (readIndex_ + 1) % capacity_;
    --held_;
    if (ok != nullptr) {
        *ok = true;
    }
    return msg;
}

int CMsgQueue::held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}
