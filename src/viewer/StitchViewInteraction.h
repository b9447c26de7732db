#pragma once
// The interaction part of a StitchView: mouse drags and clicks, the wheel, the direction and
// zoom keys with their repeat, the dome's fade, the rotation and dropped files. Gestures work on
// a capture of the renderer's view record and post the view's mouse, key and drop
// notifications with the view as sender.
// Thread rule: main thread only, except setPTRY and setZoom (under the view's lock, from any
// thread) and the rotation speed, which the recording frame step reads on any thread. The
// capture is used under the view's lock; notifications are posted with no lock held. While the
// export records or plays a path the rotation holds (the export part says when).

#include <QPointF>
#include <QStringList>

#include <atomic>
#include <memory>

#include "viewer/StitchViewDrawing.h"
#include "viewer/StitchViewExport.h"
#include "viewer/ViewCapture.h"
#include "viewer/ViewKeyCodes.h"
#include "viewer/ViewRenderer.h"
#include "viewer/ViewTimerSource.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace viewer {

class StitchViewInteraction {
public:
    // The widget is the view: the sender of the notifications and the gestures' frame.
    StitchViewInteraction(QWidget& view, ViewRenderer& renderer, StitchViewDrawing& drawing,
                          const StitchViewExport& exporter, ViewTimerSource& timers);
    StitchViewInteraction(const StitchViewInteraction&) = delete;
    StitchViewInteraction& operator=(const StitchViewInteraction&) = delete;

    // Stops every timer; the view's destructor calls it before closing the renderer.
    void stopTimers();
    // Under the view's lock.
    void releaseCapture() { cap_.release(); }

    // The view's events. The mouse buttons answer false for a button other than the left one,
    // which the widget's default handling takes.
    bool mouseDown(QMouseEvent* event, int clickCount);
    void mouseMove(QMouseEvent* event);
    bool mouseUp(QMouseEvent* event);
    void wheel(QWheelEvent* event);
    void directionKey(QKeyEvent* event, bool down);
    // A key released after the focus went elsewhere never comes; this forgets the held keys.
    void releaseHeldKeys();
    void dragEnter(QDragEnterEvent* event);
    void dragMove(QDragMoveEvent* event);
    void drop(QDropEvent* event);

    void onBtnDirectionKeyOn(int keyCode, bool down);
    // The key bits are the view's (StitchView::kBitUp and the others).
    void setPTR(int bits);
    void setPTRMode(int bits, int expandMode);
    int setPTRY(float x, int y);
    void setZoom(float step);
    void scrollWheel(float deltaX, float deltaY);
    void resetPTRZ();
    void resetAll();
    void resetZoom();
    void setZoomLock(bool on) { bZoomLock_ = on; }
    // Under the view's lock: on, the wheel does nothing while a view path is recorded (the
    // view's mode record asks for it).
    void setPathHoldsWheel(bool on) { pathHoldsWheel_ = on; }
    bool zoomLock() const { return bZoomLock_; }
    void setRolling(int speed);
    void startRolling();
    void stopRolling();
    void rollTimer();
    float rollingSpeed() const { return fRolling_.load(); }
    void setDropEnable(bool on) { bDropEnable_ = on; }
    bool isDropEnable() const { return bDropEnable_; }
    static QStringList fileListInDraggingInfo(const QMimeData* mime);

    int heldKeyBits() const { return ctrBtnf_; }
    bool keyRepeatRunning() const { return timerCtr_ != nullptr; }
    bool fadeRunning() const { return timerD_ != nullptr || timerU_ != nullptr; }
    bool rollingRunning() const { return timerRolling_ != nullptr; }

private:
    void ctrBtntimer();
    void updateKeyRepeat(int expandMode);
    void setTransParaD();
    void setTransParaU();
    void stepTransparency(float step, std::unique_ptr<ViewTimerSource::Timer>& timer);
    void stopFades();

    QWidget& view_;
    ViewRenderer& renderer_;
    StitchViewDrawing& drawing_;
    const StitchViewExport& export_;
    ViewTimerSource& timers_;

    // Guarded by the view's lock.
    ViewCapture cap_;  // the working copy of a mouse gesture
    bool pathHoldsWheel_ = false;

    // Main thread only.
    QPointF cpoint_;  // window coordinates, y up
    ViewKeyCodes keyCodes_;
    int ctrBtnf_ = 0;
    ViewTimerSource::Interval ctrInterval_{0};
    std::unique_ptr<ViewTimerSource::Timer> timerCtr_;
    std::unique_ptr<ViewTimerSource::Timer> timerD_;
    std::unique_ptr<ViewTimerSource::Timer> timerU_;
    std::unique_ptr<ViewTimerSource::Timer> timerRolling_;
    bool bZoomLock_ = false;
    bool bDropEnable_ = false;

    // Set from any thread.
    std::atomic<float> fRolling_{0.0f};
};

}  // namespace viewer
