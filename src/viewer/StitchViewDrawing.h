#pragma once
// The drawing part of a StitchView: renders the current frame (or the empty frame) on the view's
// context, reads each presented drawable back and paints the last picture read, or the
// background colour while the view has no picture. In record mode the export draws instead. A
// new projection's first frame waits for the renderer's one-time work, done a step a turn of the
// main loop so that no turn holds the window for all of it.
// Thread rule: present() runs on whichever thread drew (the main thread, an export thread) with
// the view's lock held; it only queues a paint. paint() and the background colour are main-thread
// only; redraw() and the picture flag may be used from any thread.

#include <QColor>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "viewer/DrawableReadback.h"
#include "viewer/StitchViewExport.h"
#include "viewer/ViewRenderer.h"

class QWidget;

namespace viewer {

class StitchViewDrawing {
public:
    // The widget is the view the pictures are painted in.
    StitchViewDrawing(QWidget& view, ViewRenderer& renderer, const StitchViewExport& exporter)
        : view_(view), renderer_(renderer), export_(exporter) {}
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
    // Whether the renderer holds a picture to draw (else the empty frame and the background).
    bool hasImage() const { return hasImage_.load(); }
    void setHasImage(bool on) { hasImage_.store(on); }

    platform::PixelBufferRef shownFrame() const { return readback_.latest(); }
    uint64_t shownFrameCount() const { return readback_.captureCount(); }
    std::chrono::nanoseconds lastReadbackTime() const { return readback_.lastCaptureTime(); }

private:
    // One step of the renderer's first-frame work; false when none was left.
    bool prepareStep();
    // The next step in a later turn of the loop, then a paint once none is left.
    void queuePrepareStep();
    // The last picture read back, or the fill.
    void paintPicture();

    QWidget& view_;
    ViewRenderer& renderer_;
    const StitchViewExport& export_;
    DrawableReadback readback_;

    // Set from any thread.
    std::atomic<bool> hasImage_{false};

    // Main thread only.
    bool inPaint_ = false;
    bool preparing_ = false;
    bool bBG_ = false;
    QColor colorBG_;
};

}  // namespace viewer
