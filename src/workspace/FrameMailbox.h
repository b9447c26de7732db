#pragma once
// Coalesces frames that arrive on a delivery thread for the main thread: per slot it keeps only
// the newest frame and tells the sender to schedule a main-queue update only when none is
// waiting, so a slow main thread never builds a backlog. Thread-safe.

#include <array>
#include <mutex>

#include "platform/PixelBuffer.h"

namespace workspace {

class FrameMailbox {
public:
    static constexpr int kSlots = 2;

    // Keeps the frame; true when the caller is to schedule an update for the slot.
    bool offer(int slot, platform::PixelBufferRef frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        Box& box = boxes_[index(slot)];
        box.frame = std::move(frame);
        const bool schedule = !box.pending;
        box.pending = true;
        return schedule;
    }
    // The newest frame; the next offer schedules again.
    platform::PixelBufferRef take(int slot) {
        std::lock_guard<std::mutex> lock(mutex_);
        Box& box = boxes_[index(slot)];
        box.pending = false;
        return std::move(box.frame);
    }

private:
    static size_t index(int slot) { return slot == 0 ? 0 : 1; }
    struct Box {
        platform::PixelBufferRef frame;
        bool pending = false;
    };
    std::mutex mutex_;  // guards boxes_
    std::array<Box, kSlots> boxes_;
};

}  // namespace workspace
