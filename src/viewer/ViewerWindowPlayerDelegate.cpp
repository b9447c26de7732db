/*
 * Passes the player's recording callbacks on to the viewer page under one mutex that also guards
 * the page pointer. Each forwarding call tests the pointer and calls the page without releasing
 * the lock in between, and detach takes the same lock to clear it.
 */
#include "viewer/ViewerWindowPlayerDelegate.h"

#include "viewer/ViewerWindow.h"

namespace viewer {

void ViewerWindowPlayerDelegate::detach() {
    // The mutex is not recursive, so the page must not call detach or attached from inside one of
    // the forwarded calls on the same thread.
    std::lock_guard<std::mutex> lock(mutex_);
    page_ = nullptr;
}

bool ViewerWindowPlayerDelegate::attached() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return page_ != nullptr;
}

bool ViewerWindowPlayerDelegate::myPlayerWantsPlanarRecFrames(media::MyAVPlayer& player) {
    std::lock_guard<std::mutex> lock(mutex_);
    return page_ != nullptr && page_->myPlayerWantsPlanarRecFrames(player);
}

void ViewerWindowPlayerDelegate::myPlayerExecuteRecBuf1Time2Buf2Audio(
    media::MyAVPlayer& player, platform::media::MediaTime time1,
    const platform::PixelBufferRef& buf1, platform::media::MediaTime time2,
    const platform::PixelBufferRef& buf2, const media::MyAVPlayerAudioRef& audio) {
    // Held for the whole frame, so the page cannot go while its view renders it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (page_ != nullptr) {
        page_->myPlayerExecuteRecBuf1Time2Buf2Audio(player, time1, buf1, time2, buf2, audio);
    }
}

void ViewerWindowPlayerDelegate::myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player,
                                                             const platform::PixelBufferRef& buf1,
                                                             const platform::PixelBufferRef& buf2) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (page_ != nullptr) {
        page_->myPlayerExecuteImageRecBuf2(player, buf1, buf2);
    }
}

}  // namespace viewer
