/*
 * Passes frames between threads through a single slot in Shared, guarded by its mutex. The
 * observer overwrites the slot and queues show() only when none is waiting, so a busy main thread
 * faces one step and not a backlog. show() empties the slot and paints. Both sides hold Shared
 * rather than the feed, so a queued step can outlive it.
 */
#include "viewer/PlayerFrameFeed.h"

#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "viewer/StitchView.h"

namespace viewer {

PlayerFrameFeed::PlayerFrameFeed(const void* sender, StitchView* view)
    : shared_(std::make_shared<Shared>()) {
    shared_->view = view;
    std::weak_ptr<Shared> weak = shared_;
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerDisplay, sender, [weak](const platform::Notification& n) {
            auto shared = weak.lock();
            if (!shared) {
                return;
            }
            auto buffer = n.userInfo.get(media::key::kPixBuff).object<platform::PixelBuffer>();
            if (!buffer) {
                return;
            }
            auto time = n.userInfo.get(media::key::kTime).object<platform::media::MediaTime>();
            shared->delivered.fetch_add(1);
            bool queue = false;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                // Three frames before one show() count as delivered 3, dropped 2 and shown 1.
                if (shared->pending) {
                    shared->dropped.fetch_add(1);
                }
                shared->pending = std::move(buffer);
                shared->pendingTime = time ? *time : platform::media::MediaTime::zero();
                shared->pendingSlot = static_cast<int>(n.userInfo.get(media::key::kNo).toInt(0));
                queue = !shared->queued;
                shared->queued = true;
            }
            if (queue) {
                platform::MainQueue::async([shared] { show(shared); });
            }
        });
}

PlayerFrameFeed::~PlayerFrameFeed() {
    token_.reset();  // waits for an observer call still running
}

void PlayerFrameFeed::show(const std::shared_ptr<Shared>& shared) {
    platform::PixelBufferRef frame;
    platform::media::MediaTime time;
    int slot = 0;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        frame = std::move(shared->pending);
        shared->pending.reset();
        time = shared->pendingTime;
        slot = shared->pendingSlot;
        // Cleared in the same locked step that takes the frame; a frame arriving later then queues
        // its own show().
        shared->queued = false;
    }
    // The QPointer reads null once the view is destroyed, so a late step ends here.
    StitchView* view = shared->view.data();
    if (!frame || view == nullptr) {
        return;
    }
    view->SetPixelFrameTimeNo(frame, time, slot);
    view->update();
    shared->shown.fetch_add(1);
}

}  // namespace viewer
