#pragma once
// The export binding of a StitchView: record mode (the view's own drawing stops and each render
// goes off screen into the export ring or the caller's bytes) and the view path, the view's
// state recorded per shown frame and replayed per exported frame. The view uploads the frames;
// this part answers the form the passes take and renders the output.
// Thread rule: everything runs under the view's lock and may be called from the export thread;
// record mode is read from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"
#include "viewer/ExportRing.h"
#include "viewer/StitchViewParams.h"
#include "viewer/ViewRenderer.h"

namespace viewer {

class StitchViewExport {
public:
    explicit StitchViewExport(ViewRenderer& renderer) : renderer_(renderer) {}
    StitchViewExport(const StitchViewExport&) = delete;
    StitchViewExport& operator=(const StitchViewExport&) = delete;

    // Record mode: the renderer's output on, the ring and the scratch pictures released when it
    // goes off.
    void setRecModeDir(bool on);
    bool recording() const { return onRec_.load(); }
    // Record mode without its renderer settings.
    void setRecordModeForTesting(bool on) { onRec_.store(on); }

    // Under the lock. The frame the passes take for input 0: in record mode a planar frame's
    // BGRA form (the form whose picture the CPU stitch matches), else the frame itself; null when
    // the conversion fails.
    platform::PixelBufferRef passesForm(const platform::PixelBufferRef& frame);
    // Under the lock, in record mode, with the frames uploaded: renders at width x height into
    // the target (null: the next ring slot) and answers it; null for no size, a size beyond a
    // slot or a failed render.
    uint8_t* renderOutput(int width, int height, bool preview, uint8_t* target);
    // Under the lock, in record mode, with the planar frame uploaded: the frame stitched on the
    // CPU into the planar target of width x height; false where the projection does not take it.
    bool renderPlanarOutput(int width, int height, const platform::PixelBufferRef& target);
    // The view shows the dual-lens flat picture, whose unmoved frames the CPU can stitch.
    bool rendersPlanar(int effectMode) const;
    // The recorded view path (if any) holds one projection and one view for all its frames,
    // with the stabiliser off in each: no frame of the export moves or turns the picture.
    bool pathHoldsStill() const;
    const ExportRing& ring() const { return ring_; }

    void setProc(bool on);
    bool getProc() const;
    void resetProc();
    // What the view adds to the renderer's record of a recorded frame.
    struct ViewState {
        int effectMode = 0;
        int cropKind = 0;
        bool stabilizer = false;
    };
    // Under the lock, while a path is recorded: records the view's state for the frame's time.
    void recordFrame(platform::media::MediaTime time, const ViewState& view);
    // Sets the recorded view for the exported frame's time and answers the stabiliser flag
    // recorded for it; without a path the view's own flag.
    bool execRecParam(platform::media::MediaTime time, bool stabilizer);
    size_t recordedPathLength() const;

private:
    void setCropRing(int expandMode, int cropKind);
    void applyRecParam(const rec_param& entry);

    ViewRenderer& renderer_;

    // Set from any thread (under the lock).
    std::atomic<bool> onRec_{false};

    // Guarded by the view's lock.
    ExportRing ring_;
    bool recproc_ = false;
    std::deque<rec_param> recarray_;
    int preExpMode_ = -1;  // -1 before the first replayed frame, -2 while a change is pending
    int preEffectMode_ = 0;
    int preViewMode_ = 0;
    int preRing_ = 0;
    std::vector<uint8_t> replayScratch_;  // the first replayed frame's render, once per export
    // In record mode a planar frame goes through the passes as BGRA (the form whose picture the
    // CPU stitch matches); made on the first such frame, released with the ring.
    platform::PixelBufferRef bgraScratch_;
};

}  // namespace viewer
