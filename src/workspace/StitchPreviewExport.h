#pragma once
// The preview pane's part of an export: the player hands it each pair of source frames (movies,
// on the export thread) or both stills (on the main queue); it renders the stitched frame through
// the pane's 360 view into the view's export ring and gives the bytes back to the player, only
// while the view is in record mode. After each movie frame it asks for one coalesced interface
// update and returns without waiting for it.
// Thread rule: made and detached on the main thread; the movie hook runs on the export thread.
// detach() waits for a hook still running, so the view is never used after it has gone.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "media/MyAVPlayerDelegate.h"

namespace viewer {
class StitchView;
}

namespace workspace {

class StitchPreviewExport : public media::MyAVPlayerDelegate {
public:
    // frameDone runs on the export thread after each rendered frame; stillDone on the main
    // queue after a still.
    StitchPreviewExport(viewer::StitchView* view, std::function<void()> frameDone,
                        std::function<void()> stillDone);
    void detach();

    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time1,
                                              const platform::PixelBufferRef& buf1,
                                              platform::media::MediaTime time2,
                                              const platform::PixelBufferRef& buf2,
                                              const media::MyAVPlayerAudioRef& audio) override;
    void myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player,
                                     const platform::PixelBufferRef& buf1,
                                     const platform::PixelBufferRef& buf2) override;

    // Frames handed to the player and stills it wrote.
    uint64_t framesAppended() const { return appended_.load(); }
    uint64_t stillsSaved() const { return stills_.load(); }
    // Time the movie frames spent in the view (render and read-back into the ring) and in the
    // player (the copy into the writer and any wait for the encoder), in nanoseconds.
    int64_t renderNanoseconds() const { return renderNs_.load(); }
    int64_t appendNanoseconds() const { return appendNs_.load(); }

private:
    // Guards the three fields below against detach().
    std::mutex mutex_;
    viewer::StitchView* view_;
    std::function<void()> frameDone_;
    std::function<void()> stillDone_;

    std::atomic<uint64_t> appended_{0};
    std::atomic<uint64_t> stills_{0};
    std::atomic<int64_t> renderNs_{0};
    std::atomic<int64_t> appendNs_{0};
};

}  // namespace workspace
