#pragma once
// The export binding of a StitchView: record mode (the view's own drawing stops and each render
// goes off screen into the export ring or the caller's bytes) and the view path, the view's
// state recorded per shown frame and replayed per exported frame.
// Thread rule: everything runs under the view's lock and may be called from the export thread;
// the rotation is stopped and restarted through the view's own thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"
#include "viewer/ExportRing.h"
#include "viewer/StitchViewParams.h"

namespace viewer {

class StitchView;

class StitchViewExport {
public:
    explicit StitchViewExport(StitchView& view) : view_(view) {}
    StitchViewExport(const StitchViewExport&) = delete;
    StitchViewExport& operator=(const StitchViewExport&) = delete;

    void setRecModeDir(bool on);
    uint8_t* render(const platform::PixelBufferRef& buff1, const platform::PixelBufferRef& buff2,
                    int width, int height, bool preview);
    bool renderInto(const platform::PixelBufferRef& buff1, const platform::PixelBufferRef& buff2,
                    int width, int height, uint8_t* target);
    // In record mode: the planar frame stitched on the CPU into the planar target of width x
    // height, where the view's projection takes it (rendersPlanar); false, with nothing
    // written, otherwise.
    bool renderPlanarInto(const platform::PixelBufferRef& frame, int width, int height,
                          const platform::PixelBufferRef& target);
    // The view shows the dual-lens flat picture, whose unmoved frames the CPU can stitch.
    bool rendersPlanar() const;
    // The recorded view path (if any) holds one projection and one view for all its frames,
    // with the stabiliser off in each: no frame of the export moves or turns the picture.
    bool pathHoldsStill() const;
    const ExportRing& ring() const { return ring_; }

    void setProc(bool on);
    bool getProc() const;
    void resetProc();
    // Under the lock, for each frame the view shows: records the view's state while a path is
    // recorded.
    void recordFrame(platform::media::MediaTime time);
    bool execRecParam(platform::media::MediaTime time);
    size_t recordedPathLength() const;

private:
    // Under the lock: uploads the frames, then in record mode renders at width x height into
    // the target (null: the next ring slot) and answers it.
    uint8_t* renderForOutput(const platform::PixelBufferRef& buff1,
                             const platform::PixelBufferRef& buff2, int width, int height,
                             bool preview, uint8_t* target);
    void addRecParam(platform::media::MediaTime time);
    void setCropRing(int expandMode, int cropKind);
    void applyRecParam(const rec_param& entry);

    StitchView& view_;

    // Guarded by the view's lock.
    ExportRing ring_;
    int recwidth_ = 0;
    int recheight_ = 0;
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
