/*
 * Runs one export at a time. start configures the player for the whole movie, switches the view to
 * recording and launches the export; FrameStep then renders and hands over the frames on the
 * player's thread. The player's stop or fail notification is passed to the main queue, where
 * finished waits for the export, switches the view back and calls done. running_ marks the span
 * between the two, and the destructor cuts it short.
 */
#include "DemoExport.h"

#include <atomic>
#include <cstdio>

#include "media/MyAVPlayerDelegate.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/OutputSizeTable.h"
#include "platform/MainQueue.h"

// The player's export callback: replay, ring render with preview, hand over.
class DemoExport::FrameStep : public media::MyAVPlayerDelegate {
public:
    FrameStep(viewer::StitchView& view, int width, int height, bool replay)
        : view_(view), width_(width), height_(height), replay_(replay) {}

    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time,
                                              const platform::PixelBufferRef& buf1,
                                              platform::media::MediaTime,
                                              const platform::PixelBufferRef&,
                                              const media::MyAVPlayerAudioRef& audio) override {
        // The count goes up only after a frame was handed over, so 0 means that the input size has
        // not been declared yet.
        if (frames.load() == 0) {
            view_.SetPixelFrameTimeNo(buf1, time, 0);  // declares the input's size
        }
        if (replay_) {
            (void)view_.execRecParam(time);
        }
        uint8_t* slot = view_.SetPixelBuff2WidthHeightPrev(buf1, nullptr, width_, height_, true);
        // Without a slot there is nothing to encode. The flag is kept as well as stopping the
        // player, because the stop alone could be reported as a normal end.
        if (slot == nullptr) {
            failed.store(true);
            player.setRec(false);
            return;
        }
        player.setRecBuffFrameTimeAudio(slot, time, audio);
        frames.fetch_add(1);
    }

    // Both are written on the export thread and read in finished on the main thread.
    std::atomic<int> frames{0};
    std::atomic<bool> failed{false};

private:
    viewer::StitchView& view_;
    int width_;
    int height_;
    bool replay_;
};

DemoExport::DemoExport(media::MyAVPlayer& player, viewer::StitchView& view)
    : player_(player), view_(view) {}

DemoExport::~DemoExport() {
    *alive_ = false;
    // The observers go first, so the stop forced below does not queue another end. The wait then
    // keeps the view and this object in place until the export thread is done with them.
    stopToken_.reset();
    failToken_.reset();
    if (running_) {
        player_.setRec(false);
        player_.waitForRec();
        view_.setRecModeDir(false, 0, 0);
    }
}

bool DemoExport::start(const std::string& path, int outputSize, Done done,
                       std::shared_ptr<media::MyAVPlayerDelegate> delegate) {
    int32_t width = 0;
    int32_t height = 0;
    // Refused before anything is changed, so a running export keeps its own done callback and
    // settings.
    if (running_ ||
        media::OutputSizeTable::getImageSizeWidthHeight(outputSize, &width, &height) == 0 ||
        width <= 0 || height <= 0) {
        return false;
    }
    done_ = std::move(done);
    player_.setRateRate(0, 0.0f);
    player_.setOutputFile(path);
    player_.setOutputSize(static_cast<uint32_t>(outputSize));
    player_.setOutputAudio(0);
    player_.setTrimingStart(0.0);
    player_.setTrimingEnd(player_.getDuration(0));
    // Made even when another delegate is given, since finished reads its counters; they then stay
    // at 0 frames and not failed.
    step_ = std::make_shared<FrameStep>(view_, width, height, view_.recordedPathLength() > 0);
    delegate_ = delegate ? std::move(delegate) : step_;
    player_.setDelegate(delegate_);
    auto end = [this](bool ok) {
        // The weak pointer lets a queued end outlive this object: lock fails once alive_ is gone,
        // and finished is not called.
        return [this, ok, alive = std::weak_ptr<bool>(alive_)](const platform::Notification&) {
            platform::MainQueue::async([this, ok, alive] {
                const std::shared_ptr<bool> still = alive.lock();
                if (still && *still) {
                    finished(ok);
                }
            });
        };
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    stopToken_ = center.addObserver(media::MSG_MyAVPlayerRecStop, nullptr, end(true));
    failToken_ = center.addObserver(media::MSG_MyAVPlayerRecFail, nullptr, end(false));
    view_.setRecModeDir(true, 0, 0);
    if (!player_.startRec()) {
        view_.setRecModeDir(false, 0, 0);
        return false;
    }
    running_ = true;
    std::printf("viewerdemo: exporting %dx%d to %s\n", width, height, path.c_str());
    player_.execRec();
    return true;
}

void DemoExport::finished(bool ok) {
    // A second end, or one that follows a failed startRec, finds running_ false and is ignored.
    if (!running_) {
        return;
    }
    // The view leaves recording mode only after this wait, as a frame step may still be using its
    // ring.
    player_.waitForRec();
    running_ = false;
    view_.setRecModeDir(false, 0, 0);
    stopToken_.reset();
    failToken_.reset();
    if (done_) {
        // If the ring gives no slot after 120 frames and the player posts its normal stop, done
        // receives false and 120.
        done_(ok && !step_->failed.load(), step_->frames.load());
    }
}
