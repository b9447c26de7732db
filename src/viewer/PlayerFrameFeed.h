#pragma once
// Carries the player's frames ("MyAVPlayerDisplay") to a StitchView: the display-link thread only
// keeps the newest frame and queues one main-queue step; that step hands the frame to the view
// and asks for a paint. A frame that arrives while one is still waiting replaces it (dropped).
// Thread rule: made and destroyed on the main thread; the observer runs on the player's threads.

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"

namespace viewer {

class StitchView;

class PlayerFrameFeed {
public:
    // Frames posted by sender (the player) go to view.
    PlayerFrameFeed(const void* sender, StitchView* view);
    ~PlayerFrameFeed();
    PlayerFrameFeed(const PlayerFrameFeed&) = delete;
    PlayerFrameFeed& operator=(const PlayerFrameFeed&) = delete;

    uint64_t framesDelivered() const { return shared_->delivered.load(); }
    uint64_t framesShown() const { return shared_->shown.load(); }
    uint64_t framesDropped() const { return shared_->dropped.load(); }

private:
    // Shared with the queued main-queue steps, which may run after the feed has gone.
    struct Shared {
        QPointer<StitchView> view;  // main thread only
        std::mutex mutex;           // guards the pending frame
        platform::PixelBufferRef pending;
        platform::media::MediaTime pendingTime;
        int pendingSlot = 0;
        bool queued = false;
        std::atomic<uint64_t> delivered{0};
        std::atomic<uint64_t> shown{0};
        std::atomic<uint64_t> dropped{0};
    };
    static void show(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    platform::NotificationCenter::Token token_;
};

}  // namespace viewer
