#include "workspace/StitchPreviewExport.h"

#include <chrono>
#include <utility>

#include "media/MyAVPlayer.h"
#include "media/OutputSizeTable.h"
#include "viewer/StitchView.h"

namespace workspace {

namespace {

using Clock = std::chrono::steady_clock;

int64_t nanosecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
}

}  // namespace

StitchPreviewExport::StitchPreviewExport(viewer::StitchView* view, std::function<void()> frameDone,
                                         std::function<void()> stillDone)
    : view_(view), frameDone_(std::move(frameDone)), stillDone_(std::move(stillDone)) {}

void StitchPreviewExport::detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    view_ = nullptr;
    frameDone_ = nullptr;
    stillDone_ = nullptr;
}

void StitchPreviewExport::myPlayerExecuteRecBuf1Time2Buf2Audio(
    media::MyAVPlayer& player, platform::media::MediaTime time1,
    const platform::PixelBufferRef& buf1, platform::media::MediaTime /*time2*/,
    const platform::PixelBufferRef& buf2, const media::MyAVPlayerAudioRef& audio) {
    if (!buf1 || !buf2) {
        return;  // a single source slot is not a stitch: nothing is rendered or appended
    }
    int32_t width = 0;
    int32_t height = 0;
    media::OutputSizeTable::getImageSizeWidthHeight(player.getOutputSize(), &width, &height);
    std::lock_guard<std::mutex> lock(mutex_);
    if (view_ == nullptr) {
        return;
    }
    const auto start = Clock::now();
    uint8_t* bytes = view_->SetPixelBuff2WidthHeight(buf1, buf2, width, height);
    const auto rendered = Clock::now();
    renderNs_.fetch_add(nanosecondsBetween(start, rendered));
    if (!view_->getRec()) {
        return;
    }
    // Null bytes (a size beyond a ring slot, a failed render) still carry the frame's sound.
    player.setRecBuffFrameTimeAudio(bytes, time1, audio);
    appendNs_.fetch_add(nanosecondsBetween(rendered, Clock::now()));
    appended_.fetch_add(1);
    if (frameDone_) {
        frameDone_();
    }
}

void StitchPreviewExport::myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player,
                                                      const platform::PixelBufferRef& buf1,
                                                      const platform::PixelBufferRef& buf2) {
    int32_t width = 0;
    int32_t height = 0;
    media::OutputSizeTable::getStillImageSizeWidthHeight(player.getStillOutputSize(), &width,
                                                         &height);
    std::lock_guard<std::mutex> lock(mutex_);
    if (view_ == nullptr) {
        return;
    }
    uint8_t* bytes = view_->SetPixelBuff2WidthHeight(buf1, buf2, width, height);
    // Null bytes (a still beyond a ring slot, a failed render) make the player report a failed
    // write rather than a success with no file.
    if (view_->getRec() && player.saveJPEG(bytes)) {
        stills_.fetch_add(1);
    }
    if (stillDone_) {
        stillDone_();
    }
}

}  // namespace workspace
