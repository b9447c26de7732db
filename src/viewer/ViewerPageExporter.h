#pragma once
// The viewer page's export callbacks: what the page does when the shared player asks it to turn
// a source frame into an output frame. A movie frame replays the view's recorded path, takes the
// stabilisation and rolling-shutter samples of its exact frame index and the cinematic path's
// view for its time, is rendered into the view's export ring at the player's output size and
// handed to the player's encoder. A still is rendered at the player's still size into its own
// buffer (one allocation per still; the large still sizes do not fit a ring slot) and written as
// the output JPEG.
// While the view renders for output (its record mode), whatever the render gave is handed over,
// a failed render too (null), so the player ends that export with a failure instead of writing a
// movie with frames missing. Once record mode has ended (an export cancelled while a frame is in
// flight) the frame is dropped.
// Thread rule: made, given its path and destroyed on the main thread. exportMovieFrame runs on
// the player's export thread, one frame at a time; exportStill on the main thread. The only hop
// to the main thread is a queued redraw of the view; nothing waits for the main queue.
// The view must outlive the exporter, and no call may be running when it goes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/MyAVPlayerDelegate.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"
#include "viewer/StillFrameBuffer.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class CinemaEditTableController;
class StitchView;

class ViewerPageExporter {
public:
    // The page's own view (view_output): it holds the page's projection record, direction,
    // colour, stabiliser switch and recorded view path, and renders in record mode.
    explicit ViewerPageExporter(StitchView& view);
    ~ViewerPageExporter();
    ViewerPageExporter(const ViewerPageExporter&) = delete;
    ViewerPageExporter& operator=(const ViewerPageExporter&) = delete;

    // The cinematic path the exported frames follow: the table of the page's cinematic-edit
    // dialog (CinemaEditDialog::table()), or null for none. Read through its snapshot on the
    // export thread. Main thread.
    void setCinemaPath(std::shared_ptr<CinemaEditTableController> path);

    // myPlayerWantsPlanarRecFrames, asked once as an export starts: whether the export's frames
    // come as the decoder's planes, for the view to stitch on the CPU. One export takes one path
    // for all its frames: the planes only where every frame can take the CPU stitch (the
    // dual-lens flat picture, a view path that holds one still view, no cinematic path; the
    // motion data's turn and rolling-shutter rows included); otherwise BGRA through the passes
    // throughout.
    bool wantsPlanarFrames(media::MyAVPlayer& player) const;
    // Off, every frame goes through the passes as BGRA, whatever the view (for comparisons).
    void setPlanarFrames(bool on) { planarFrames_.store(on); }
    // Frames handed to the player as planes so far.
    int planarFramesExported() const { return planarExported_.load(); }

    // myPlayerExecuteRecBuf1Time2Buf2Audio: slot 0's frame at time1 (buf1) and slot 1's frame
    // or null (buf2; time2 is not read). A planar frame the view can stitch on the CPU goes to
    // the player as planes; every other frame is rendered into the view's export ring and its
    // bytes handed over (a planar frame the CPU refused, an allocation say, as its BGRA form:
    // the passes then draw the same picture). Answers whether a rendered frame was handed over. A
    // frame stitched on the CPU is not shown: the export's progress covers the page while it runs.
    bool exportMovieFrame(media::MyAVPlayer& player, platform::media::MediaTime time1,
                          const platform::PixelBufferRef& buf1, platform::media::MediaTime time2,
                          const platform::PixelBufferRef& buf2,
                          const media::MyAVPlayerAudioRef& audio);

    // myPlayerExecuteImageRecBuf2: the stills of slots 0 and 1 (buf2 may be null). Answers the
    // rendered still (what was handed to saveJPEG), or null when it could not be rendered.
    std::unique_ptr<StillFrameBuffer> exportStill(media::MyAVPlayer& player,
                                                  const platform::PixelBufferRef& buf1,
                                                  const platform::PixelBufferRef& buf2);

private:
    std::shared_ptr<CinemaEditTableController> path() const;
    void applyCinemaPath(platform::media::MediaTime time);
    void queueRedraw();

    StitchView& view_;
    std::atomic<bool> planarFrames_{true};
    std::atomic<int> planarExported_{0};
    mutable std::mutex pathMutex_;
    std::shared_ptr<CinemaEditTableController> path_;
};

}  // namespace viewer
