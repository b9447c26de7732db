/*
 * Turns Qt mouse, wheel, key and drop events into moves, zooms and notifications for one view. A
 * left drag holds a capture from press to release and feeds the renderer the distance since the
 * last event, while a wheel turn uses the same capture and releases it at once. A key press makes
 * one step directly and then a timer repeats the held bits through setPTRMode, which ends in
 * setPTRY or setZoom. Those two join a drag's capture if one is held and otherwise use a temporary
 * one. The fades and the rotation run on their own timers, which stop themselves when they reach
 * their end value or a speed of zero.
 */
#include "viewer/StitchViewInteraction.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <iterator>

#include "platform/NotificationCenter.h"
#include "viewer/StitchView.h"
#include "viewer/StitchViewNotifications.h"

namespace viewer {

namespace {

// The first repeat of a held key comes after this pause, so a short tap makes a single step;
// ctrBtntimer then changes to kRepeatFast.
constexpr auto kRepeatFirst = std::chrono::milliseconds(200);
constexpr auto kRepeatFast = std::chrono::milliseconds(20);
// Used for keys pressed in mode 5 and kept for the whole hold: 10 steps a second of 1 unit,
// against 50 a second of 5 units in the other modes.
constexpr auto kRepeatAdjust = std::chrono::milliseconds(100);
constexpr auto kFadeStep = std::chrono::milliseconds(200);
constexpr auto kRollingTick = std::chrono::microseconds(33333);  // 30 per second
// Compared with the view's zoom in mode 7 only: at or below it the fade out runs, above it the
// fade in.
constexpr float kDomeFadeZoom = 0.23f;
// Touchpads report pixels; about ten make one wheel notch.
constexpr float kPixelsPerNotch = 10.0f;

// One step of the direction and zoom keys: a move of x, y points or a zoom step.
struct KeyStep {
    // Matched by equality against the pressed bits, so a row stands for exactly one key.
    int bit;
    // A row with a zoom other than 0 is a zoom step and its x and y are not used; a zoom of 0
    // makes it a move.
    float x, y, zoom;
};

// The three tables must keep the same number of rows, because setPTRMode walks whichever it picks
// with the size of kOtherSteps.
constexpr KeyStep kAdjustSteps[] = {
    {StitchView::kBitUp, 0, 1, 0},        {StitchView::kBitDown, 0, -1, 0},
    {StitchView::kBitLeft, 1, 0, 0},      {StitchView::kBitRight, -1, 0, 0},
    {StitchView::kBitZoomIn, 0, 0, 0.1f}, {StitchView::kBitZoomOut, 0, 0, -0.1f},
};
constexpr KeyStep kPanoramaSteps[] = {
    {StitchView::kBitUp, 0, 5, 0},        {StitchView::kBitDown, 0, -5, 0},
    {StitchView::kBitLeft, 5, 0, 0},      {StitchView::kBitRight, -5, 0, 0},
    {StitchView::kBitZoomIn, 0, 0, 0.3f}, {StitchView::kBitZoomOut, 0, 0, -0.3f},
};
// Up and down have the opposite sign to the other two tables: up is -5 here and 5 in
// kPanoramaSteps. Left and right keep their signs in all three.
constexpr KeyStep kOtherSteps[] = {
    {StitchView::kBitUp, 0, -5, 0},       {StitchView::kBitDown, 0, 5, 0},
    {StitchView::kBitLeft, 5, 0, 0},      {StitchView::kBitRight, -5, 0, 0},
    {StitchView::kBitZoomIn, 0, 0, 0.3f}, {StitchView::kBitZoomOut, 0, 0, -0.3f},
};

// Gives 0 for a key that holds no bit, Escape included; the caller then changes no bits and makes
// no step.
int bitOfKey(int keyCode) {
    switch (keyCode) {
        case ViewKeyCodes::kUp:
            return StitchView::kBitUp;
        case ViewKeyCodes::kDown:
            return StitchView::kBitDown;
        case ViewKeyCodes::kLeft:
            return StitchView::kBitLeft;
        case ViewKeyCodes::kRight:
            return StitchView::kBitRight;
        case ViewKeyCodes::kZoomIn:
            return StitchView::kBitZoomIn;
        case ViewKeyCodes::kZoomOut:
            return StitchView::kBitZoomOut;
        default:
            return 0;
    }
}

// The event's position in its window, y up, as the gesture measures it.
QPointF windowPointYUp(const QWidget& view, const QMouseEvent& event) {
    // scenePosition counts down from the top of the window, so the height turns it over: y 100 in
    // a window 600 high becomes 500. Dragging upwards therefore gives a positive dy in mouseMove.
    const QWidget* window = view.window();
    return {event.scenePosition().x(), window->height() - event.scenePosition().y()};
}

// Builds the nested user info, with the event's own dictionary stored under kKeyEvent. The
// position keeps Qt's direction, y down, unlike the point the drag measures with.
platform::Dictionary eventInfo(const QMouseEvent& event, int clickCount) {
    platform::Dictionary e;
    e.set(kKeyEventX, event.scenePosition().x());
    e.set(kKeyEventY, event.scenePosition().y());
    e.set(kKeyEventButtons, static_cast<int>(event.buttons().toInt()));
    e.set(kKeyEventModifiers, static_cast<int>(event.modifiers().toInt()));
    e.set(kKeyEventClickCount, clickCount);
    platform::Dictionary info;
    info.set(kKeyEvent, platform::Value(std::move(e)));
    return info;
}

}  // namespace

// Keeps references only, so the view, renderer, drawing, exporter and timer source must outlive
// this object. No timer runs until a key, a dome zoom or a rotation starts one.
StitchViewInteraction::StitchViewInteraction(QWidget& view, ViewRenderer& renderer,
                                             StitchViewDrawing& drawing,
                                             const StitchViewExport& exporter,
                                             ViewTimerSource& timers)
    : view_(view),
      renderer_(renderer),
      drawing_(drawing),
      export_(exporter),
      timers_(timers),
      cap_(renderer.api()) {}

// The timer callbacks capture this object and call the renderer, so no timer may be left running
// once either of them goes away.
void StitchViewInteraction::stopTimers() {
    timerCtr_.reset();
    timerD_.reset();
    timerU_.reset();
    timerRolling_.reset();
}

// ---- Mouse ----

bool StitchViewInteraction::mouseDown(QMouseEvent* event, int clickCount) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    {
        // The press only records where the drag starts; the first move measures its distance from
        // this point. The scope ends the lock before the post below.
        ViewRenderer::Lock lock(renderer_);
        (void)cap_.takeIfNone(renderer_.handle());
        cpoint_ = windowPointYUp(view_, *event);
    }
    platform::NotificationCenter::defaultCenter().post(MSG_MyMouseDown, &view_,
                                                       eventInfo(*event, clickCount));
    return true;
}

void StitchViewInteraction::mouseMove(QMouseEvent* event) {
    // A move without the left button is a hover: it is posted only when inside the view and leaves
    // the capture and the view's position alone.
    if (!(event->buttons() & Qt::LeftButton)) {
        if (view_.rect().contains(event->position().toPoint())) {
            platform::NotificationCenter::defaultCenter().post(MSG_MyMouseMoved, &view_,
                                                               eventInfo(*event, 0));
        }
        return;
    }
    {
        ViewRenderer::Lock lock(renderer_);
        // Taken on each move, not just on the press, so the drag still has a capture after
        // scrollWheel has released it in the middle of a gesture.
        ptzr_params_t* c = cap_.take(renderer_.handle());
        const QPointF at = windowPointYUp(view_, *event);
        const float dx = static_cast<float>(at.x() - cpoint_.x());
        const float dy = static_cast<float>(at.y() - cpoint_.y());
        // Modes 5, 7, 8 and 11 take whole numbers, so the distance is cut towards zero for them;
        // the set_ptr_d modes get the full float.
        const auto idx = static_cast<int32_t>(dx);
        const auto idy = static_cast<int32_t>(dy);
        int32_t mode = 0;
        (void)renderer_.api().get_mode(renderer_.handle(), &mode);
        // The mode decides which call gets the drag, in what order and with which signs. A drag of
        // dx 10, dy 20 becomes (10, 20) in modes 1, 4, 5 and 7, (-10, -20) in mode 8, (10, -20) in
        // mode 11 and by default, and (20, 10) in mode 17, where the two axes change places.
        switch (mode) {
            case 5:
                (void)renderer_.api().set_position_d(renderer_.handle(), c, idx, idy);
                break;
            case 7:
                (void)renderer_.api().set_view_d(renderer_.handle(), c, idx, idy, 0.0f);
                break;
            case 8:
                (void)renderer_.api().set_view_d(renderer_.handle(), c, -idx, -idy, 0.0f);
                break;
            case 11:
                (void)renderer_.api().set_position_d(renderer_.handle(), c, idx, -idy);
                break;
            case 17:
                (void)renderer_.api().set_ptr_d(renderer_.handle(), c, dy, dx, 0.0f);
                break;
            case 1:
            case 4:
                (void)renderer_.api().set_ptr_d(renderer_.handle(), c, dx, dy, 0.0f);
                break;
            default:
                (void)renderer_.api().set_ptr_d(renderer_.handle(), c, dx, -dy, 0.0f);
                break;
        }
        // The next event measures from here. Without this each move would add the whole distance
        // since the press again.
        cpoint_ = at;
        cap_.update(renderer_.handle());
    }
    drawing_.redraw();
    platform::NotificationCenter::defaultCenter().post(MSG_MyMouseDragged, &view_,
                                                       eventInfo(*event, 0));
}

bool StitchViewInteraction::mouseUp(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    {
        ViewRenderer::Lock lock(renderer_);
        // Ends the gesture's capture; from here setPTRY and setZoom work on a temporary one again.
        cap_.release();
    }
    platform::NotificationCenter::defaultCenter().post(MSG_MyMouseUp, &view_, eventInfo(*event, 1));
    return true;
}

void StitchViewInteraction::wheel(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    // A device that reports no pixels gives a null pixelDelta, and the angle is used instead. Qt
    // counts 120 angle units to a usual wheel notch, so 240 gives 2, as do 20 pixels.
    if (!pixels.isNull()) {
        scrollWheel(static_cast<float>(pixels.x()) / kPixelsPerNotch,
                    static_cast<float>(pixels.y()) / kPixelsPerNotch);
    } else {
        const QPoint angle = event->angleDelta();
        scrollWheel(static_cast<float>(angle.x()) / 120.0f, static_cast<float>(angle.y()) / 120.0f);
    }
    event->accept();
}

void StitchViewInteraction::scrollWheel(float deltaX, float deltaY) {
    // A NaN or infinite delta would spread through the square root into the renderer's zoom, so it
    // is dropped before anything is touched.
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY)) {
        return;
    }
    {
        ViewRenderer::Lock lock(renderer_);
        // Checked under the lock because pathHoldsWheel_ is guarded by it; this return also skips
        // the redraw, as nothing has changed.
        if (pathHoldsWheel_ && export_.getProc()) {
            return;
        }
        // Both axes are joined into one amount by their length, negative when exactly one of the
        // deltas is below zero: 0 and -1 give -1, 3 and -4 give -5.
        float amount = std::sqrt(deltaX * deltaX + deltaY * deltaY);
        if ((deltaX < 0.0f) != (deltaY < 0.0f)) {
            amount = -amount;
        }
        ptzr_params_t* c = cap_.take(renderer_.handle());
        int32_t mode = 0;
        (void)renderer_.api().get_mode(renderer_.handle(), &mode);
        // Modes 7 and 8 zoom through the view call, which the zoom lock does not hold back; the
        // lock applies to set_zoom_d alone.
        if (mode == 7 || mode == 8) {
            (void)renderer_.api().set_view_d(renderer_.handle(), c, 0, 0, amount);
        } else if (!bZoomLock_) {
            (void)renderer_.api().set_zoom_d(renderer_.handle(), c, amount);
        }
        cap_.update(renderer_.handle());
        // One wheel event is a complete gesture, so its capture is not kept for the next one.
        cap_.release();
    }
    drawing_.redraw();
}

// ---- Keys ----

void StitchViewInteraction::directionKey(QKeyEvent* event, bool down) {
    // The view's own timer repeats a held key.
    if (event->isAutoRepeat()) {
        // Accepted so that the repeats of a held key do not travel on to the parent widget, even
        // though they make no step here.
        event->accept();
        return;
    }
    const int code = down ? keyCodes_.pressed(event->key(), event->nativeScanCode())
                          : keyCodes_.released(event->key(), event->nativeScanCode());
    // Called for unknown keys too; they carry no bit and leave the held keys as they are. Ignoring
    // the event afterwards lets Qt offer the key to the parent widget.
    onBtnDirectionKeyOn(code, down);
    if (code == ViewKeyCodes::kOther) {
        event->ignore();
    }
}

// A key released after the focus went elsewhere never comes here; without this the view
// would go on stepping.
void StitchViewInteraction::releaseHeldKeys() {
    // The bits and the timer go together: a timer left alone would go on redrawing with no bits to
    // step.
    ctrBtnf_ = 0;
    keyCodes_.clear();
    timerCtr_.reset();
}

// A press steps at once with its own bit alone, so a second key still makes its first step while
// another is held. The timer passes the combined bits instead, and those match no row until one
// key is let go.
void StitchViewInteraction::onBtnDirectionKeyOn(int keyCode, bool down) {
    const int mode = renderer_.mode();
    if (keyCode == ViewKeyCodes::kEscape) {
        // Posted once, for the press.
        if (down) {
            platform::NotificationCenter::defaultCenter().post(MSG_MyKeyESC, &view_);
        }
        return;
    }
    const int bit = bitOfKey(keyCode);
    if (bit != 0) {
        if (down) {
            ctrBtnf_ |= bit;
            setPTRMode(bit, mode);
        } else {
            ctrBtnf_ &= ~bit;
        }
    }
    // Runs after the bits have changed, since it starts or stops the timer by whether any bit is
    // left.
    updateKeyRepeat(mode);
}

void StitchViewInteraction::updateKeyRepeat(int expandMode) {
    if (timerCtr_ && ctrBtnf_ == 0) {
        timerCtr_.reset();
    } else if (!timerCtr_ && ctrBtnf_ != 0) {
        // The mode is looked at only when the repeat starts, so a change of mode during a hold
        // keeps the old interval until the keys are released. A second key does not restart the
        // pause either.
        ctrInterval_ = expandMode == 5 ? kRepeatAdjust : kRepeatFirst;
        timerCtr_ = timers_.startRepeating(ctrInterval_, [this] { ctrBtntimer(); });
    }
}

void StitchViewInteraction::ctrBtntimer() {
    setPTRMode(ctrBtnf_, renderer_.mode());
    // True on the first tick only, as the interval changes here; the mode 5 interval never matches
    // and stays at 100 ms. The assignment drops the timer whose callback is running, so the timer
    // source has to allow that.
    if (ctrInterval_ == kRepeatFirst) {
        ctrInterval_ = kRepeatFast;
        timerCtr_ = timers_.startRepeating(ctrInterval_, [this] { ctrBtntimer(); });
    }
}

void StitchViewInteraction::setPTR(int bits) {
    setPTRMode(bits, renderer_.mode());
}

void StitchViewInteraction::setPTRMode(int bits, int expandMode) {
    const KeyStep* table = kOtherSteps;
    if (expandMode == 5) {
        table = kAdjustSteps;
    } else if (expandMode >= 21 && expandMode <= 23) {
        table = kPanoramaSteps;
    }
    // Two bits at once make no step.
    for (size_t i = 0; i < std::size(kOtherSteps); ++i) {
        const KeyStep& step = table[i];
        if (step.bit != bits) {
            continue;
        }
        if (step.zoom != 0.0f) {
            // Each call takes the view's lock for itself, so this method holds none; the redraw
            // follows once, even when no row matched.
            setZoom(step.zoom);
        } else {
            (void)setPTRY(step.x, static_cast<int>(step.y));
        }
    }
    drawing_.redraw();
}

// ---- Steps, zoom and the dome's fade ----

int StitchViewInteraction::setPTRY(float x, int y) {
    ViewRenderer::Lock lock(renderer_);
    // Declared after the lock and so destroyed before it is released, which keeps the temporary
    // capture's whole life under the lock.
    ViewCapture temporary(renderer_.api());
    // A step made during a drag works on the drag's own capture, so both build on the same record
    // and not on two separate ones.
    ViewCapture& use = cap_.held() ? cap_ : temporary;
    ptzr_params_t* c = use.takeIfNone(renderer_.handle());
    int32_t mode = 0;
    (void)renderer_.api().get_mode(renderer_.handle(), &mode);
    // The position and view calls take whole numbers, so a fraction in x is cut off in modes 5, 7,
    // 8 and 11; set_ptr_d gets x unchanged.
    const auto ix = static_cast<int32_t>(x);
    switch (mode) {
        case 5:
        case 11:
            (void)renderer_.api().set_position_d(renderer_.handle(), c, ix, y);
            break;
        case 7:
        case 8:
            (void)renderer_.api().set_view_d(renderer_.handle(), c, ix, y, 0.0f);
            break;
        case 17:
            (void)renderer_.api().set_ptr_d(renderer_.handle(), c, static_cast<float>(y), x, 0.0f);
            break;
        default:
            (void)renderer_.api().set_ptr_d(renderer_.handle(), c, x, static_cast<float>(y), 0.0f);
            break;
    }
    use.update(renderer_.handle());
    return 0;
}

// Like setPTRY it borrows a held capture or makes a temporary one. It asks for no redraw, which is
// left to the caller, as setPTRMode does.
void StitchViewInteraction::setZoom(float step) {
    ViewRenderer::Lock lock(renderer_);
    ViewCapture temporary(renderer_.api());
    ViewCapture& use = cap_.held() ? cap_ : temporary;
    ptzr_params_t* c = use.takeIfNone(renderer_.handle());
    int32_t mode = 0;
    (void)renderer_.api().get_mode(renderer_.handle(), &mode);
    if (mode == 8) {
        (void)renderer_.api().set_view_d(renderer_.handle(), c, 0, 0, step);
    } else if (mode == 7) {
        (void)renderer_.api().set_view_d(renderer_.handle(), c, 0, 0, step);
        use.update(renderer_.handle());
        float zoom = 1.0f;
        (void)renderer_.api().get_view(renderer_.handle(), nullptr, nullptr, &zoom);
        // A dome zoomed far out fades away, and fades back in when zoomed in again.
        if (zoom <= kDomeFadeZoom) {
            // An existing timer is kept, so repeated zoom steps do not restart the fade's 200 ms
            // wait. Starting one direction stops the other, or the two would pull the transparency
            // back and forth.
            if (!timerD_) {
                timerD_ = timers_.startRepeating(kFadeStep, [this] { setTransParaD(); });
            }
            timerU_.reset();
        } else {
            timerD_.reset();
            if (!timerU_) {
                timerU_ = timers_.startRepeating(kFadeStep, [this] { setTransParaU(); });
            }
        }
    } else if (!bZoomLock_) {
        (void)renderer_.api().set_zoom_d(renderer_.handle(), c, step);
    }
    use.update(renderer_.handle());
}

void StitchViewInteraction::setTransParaD() {
    stepTransparency(-0.1f, timerD_);
}

void StitchViewInteraction::setTransParaU() {
    stepTransparency(0.1f, timerU_);
}

// One fade step; at its end value (0 fading out, 1 fading in) the fade's timer stops instead.
void StitchViewInteraction::stepTransparency(float step,
                                             std::unique_ptr<ViewTimerSource::Timer>& timer) {
    {
        ViewRenderer::Lock lock(renderer_);
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        (void)renderer_.api().get_transparency(renderer_.handle(), &a, &b, &c);
        // Tests the value before stepping, with <= and >= so that a rounding error past the end
        // still stops the fade. From 1 down to 0 takes about ten steps, some two seconds, and a
        // later tick finds the end and drops the timer.
        if (step < 0.0f ? a <= 0.0f : a >= 1.0f) {
            timer.reset();
        } else {
            (void)renderer_.api().set_transparency(renderer_.handle(), a + step, 1.0f, 0.8f);
        }
    }
    // repaint draws immediately in Qt, so it is called after the lock's scope has ended.
    view_.repaint();
}

void StitchViewInteraction::stopFades() {
    timerD_.reset();
    timerU_.reset();
}

// The fades must stop as well, or one still running would step on from the transparency just
// restored. No redraw is asked for here, unlike resetZoom.
void StitchViewInteraction::resetPTRZ() {
    {
        ViewRenderer::Lock lock(renderer_);
        (void)renderer_.api().set_default(renderer_.handle());
        (void)renderer_.api().set_transparency(renderer_.handle(), 1.0f, 1.0f, 0.8f);
    }
    stopFades();
}

void StitchViewInteraction::resetAll() {
    {
        ViewRenderer::Lock lock(renderer_);
        (void)renderer_.api().set_default_all(renderer_.handle());
        (void)renderer_.api().set_transparency(renderer_.handle(), 1.0f, 1.0f, 0.8f);
    }
    stopFades();
}

void StitchViewInteraction::resetZoom() {
    {
        ViewRenderer::Lock lock(renderer_);
        (void)renderer_.api().set_zoom_default(renderer_.handle());
    }
    drawing_.redraw();
}

// ---- Rotation ----

void StitchViewInteraction::setRolling(int speed) {
    // The stored value is the move per tick: speed 10 gives 1.8, about 54 units a second at 30
    // ticks. Speed 0 starts no timer, and one already running stops itself at its next tick.
    fRolling_.store(static_cast<float>(speed) * 0.18f);
    startRolling();
}

void StitchViewInteraction::startRolling() {
    const bool recordingPath = export_.getProc();
    // Does nothing when a timer is already running, so the rotation may be started repeatedly
    // without doubling its speed.
    if (!export_.recording() && !recordingPath && fRolling_.load() != 0.0f && !timerRolling_) {
        timerRolling_ = timers_.startRepeating(kRollingTick, [this] { rollTimer(); });
    }
}

void StitchViewInteraction::stopRolling() {
    timerRolling_.reset();
}

void StitchViewInteraction::rollTimer() {
    const bool recordingPath = export_.getProc();
    // While an export or a path recording is on, the tick moves nothing but the timer stays, so
    // the rotation goes on by itself afterwards.
    if (!export_.recording() && !recordingPath) {
        (void)setPTRY(fRolling_.load(), 0);
        drawing_.redraw();
    }
    if (fRolling_.load() == 0.0f) {
        stopRolling();
    }
}

// ---- Drops ----

QStringList StitchViewInteraction::fileListInDraggingInfo(const QMimeData* mime) {
    // Keeps the order of the dragged URLs and leaves out those that are not local files; missing
    // mime data gives an empty list.
    QStringList files;
    if (mime == nullptr) {
        return files;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            files.push_back(url.toLocalFile());
        }
    }
    return files;
}

void StitchViewInteraction::dragEnter(QDragEnterEvent* event) {
    if (!bDropEnable_) {
        event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    if (mime->hasColor()) {
        event->acceptProposedAction();
        return;
    }
    // Only local files are offered a drop.
    if (!fileListInDraggingInfo(mime).isEmpty()) {
        // Copy is preferred to link, and the action is set explicitly because the proposed one may
        // be a move. A source that offers only a move is refused.
        for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
            if (event->possibleActions() & action) {
                event->setDropAction(action);
                event->accept();
                return;
            }
        }
    }
    event->ignore();
}

void StitchViewInteraction::dragMove(QDragMoveEvent* event) {
    if (!bDropEnable_) {
        event->ignore();
        return;
    }
    // Qt sends moves after an accepted enter, so the contents are not examined again; the switch
    // is, since it may change during the drag.
    event->accept();
}

void StitchViewInteraction::drop(QDropEvent* event) {
    // A disabled view gets an empty list and so takes the same way out as a drop without local
    // files.
    const QStringList files =
        bDropEnable_ ? fileListInDraggingInfo(event->mimeData()) : QStringList();
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // All files of one drop go out in a single notification, in the order they were dragged.
    platform::Value::Array paths;
    for (const QString& file : files) {
        paths.emplace_back(file.toStdString());
    }
    platform::Dictionary info;
    info.set(kKeyFiles, platform::Value(std::move(paths)));
    platform::NotificationCenter::defaultCenter().post(MSG_MyDropFile, &view_, info);
}

}  // namespace viewer
