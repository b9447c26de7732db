#pragma once
// The drawing part of a StitchView: renders the current frame (or the empty frame) on the view's
// context, reads each presented drawable back and paints the last picture read, or the
// background colour while the view has no picture.
// Thread rule: present() runs on whichever thread drew (the main thread, an export thread) with
// the view's lock held; it only queues a paint. paint() and the background colour are main-thread
// only; redraw() may be called from any thread.

#include <QColor>

#include <chrono>
#include <cstdint>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "viewer/DrawableReadback.h"

namespace viewer {

class StitchView;

class StitchViewDrawing {
public:
    explicit StitchViewDrawing(StitchView& view) : view_(view) {}
    StitchViewDrawing(const StitchViewDrawing&) = delete;
    StitchViewDrawing& operator=(const StitchViewDrawing&) = delete;

    void drawScene();
    // The context's present hook.
    void present(platform::GlContext& context);
    // The view's paint event.
    void paint();
    // A paint now on the main thread, queued from any other.
    void redraw();
    // Any thread: a paint request queued to the main thread (dropped if the view has gone).
    void queueRedraw();

    void setBGColor(const QColor& color);

    platform::PixelBufferRef shownFrame() const { return readback_.latest(); }
    uint64_t shownFrameCount() const { return readback_.captureCount(); }
    std::chrono::nanoseconds lastReadbackTime() const { return readback_.lastCaptureTime(); }

private:
    StitchView& view_;
    DrawableReadback readback_;

    // Main thread only.
    bool inPaint_ = false;
    bool bBG_ = false;
    QColor colorBG_;
};

}  // namespace viewer
