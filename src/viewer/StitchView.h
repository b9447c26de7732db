#pragma once
// The one on-screen 360 view: a plain widget that owns a surfaceless GL context and a renderer
// opened on it with three inputs. It takes player frames and still pictures, applies the pages'
// mode records, colour, effect and calibration settings, and paints what the renderer drew:
// once per shown frame the drawable is read back into a pooled buffer and painted through a
// QImage that wraps it.
// Thread rule: a widget of the main thread. SetPixelFrameTimeNo, setParam, setColorRGB and the
// stabilisation and view-angle setters may also be called from other threads; every renderer
// call holds the GL context's recursive lock (the view's lock), and no call waits for the main
// thread while holding it: redraws from other threads are queued. The mouse, wheel, keys,
// timers and drops are handled on the main thread; notifications are posted with no lock held.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"
#include "viewer/DrawableReadback.h"
#include "viewer/ExportRing.h"
#include "viewer/OcvrApi.h"
#include "viewer/QtViewTimerSource.h"
#include "viewer/StitchViewParams.h"
#include "viewer/UnfoldData.h"
#include "viewer/UnfoldModeMapping.h"
#include "viewer/ViewCapture.h"
#include "viewer/ViewKeyCodes.h"
#include "viewer/ViewThreadTasks.h"
#include "viewer/ViewTimerSource.h"

class QMimeData;

namespace viewer {

class StitchView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInputCount = 3;
    // Colour preset tags of setColorRGB.
    static constexpr int kColorNormal = 400;
    static constexpr int kColorUnderwater = 401;
    static constexpr int kColorSepia = 402;
    static constexpr int kColorMonochrome = 403;
    static constexpr int kColorCustom = 404;

    // Bits of the direction and zoom keys and of setPTR.
    static constexpr int kBitUp = 1;
    static constexpr int kBitDown = 2;
    static constexpr int kBitLeft = 4;
    static constexpr int kBitRight = 8;
    static constexpr int kBitZoomIn = 16;
    static constexpr int kBitZoomOut = 32;

    // The frame is the view's first rectangle (as a setFrame); the table is the renderer's; the
    // timers (key repeat, dome fade, rotation) come from the source, which outlives the view.
    explicit StitchView(QWidget* parent = nullptr, const QRect& frame = QRect(),
                        const OcvrApi& api = OcvrApi::real(),
                        ViewTimerSource& timers = QtViewTimerSource::shared());
    ~StitchView() override;

    // Layout inside the page: keeps the rectangle and takes its letterboxed part for the aspect
    // of the current mode record.
    void setFrame(const QRect& frame);
    QRect fitFrame() const;
    QRect maxFrame() const { return maxFrame_; }
    void reshape();

    // Drawing: renders the current frame (or the empty frame) and reads it back.
    void drawScene();

    // Frames. A player frame of 32-bit BGRA for input 0 to 2; a still picture for input 0.
    void SetPixelFrameTimeNo(const platform::PixelBufferRef& buffer,
                             platform::media::MediaTime frameTime, int no);
    void SetImage(const QImage& image);
    void SetImage(const platform::PixelBufferRef& image);
    void viewClear();
    bool has_image() const { return hasImage_.load(); }
    void setHas_image(bool on) { hasImage_.store(on); }

    // Mode records.
    void setMode(const UnfoldData& record);
    void setAdjustModeWithDraw(bool on, bool draw);
    bool hasCurrentMode() const { return hasCurrentMode_; }
    const UnfoldData& currentMode() const { return currentMode_; }
    int effectMode() const { return state_.effectMode; }
    bool calibSingleGlobal() const { return state_.calibSingleGlobal; }

    // Colour, effect and calibration.
    void setBGColor(const QColor& color);
    void setColorRGB(int tag, float r, float g, float b);
    void setParam(const _adset_param& param);
    void setLittlePlanet(bool on);
    void setCalibEnable(bool on);
    void setCalib(const _calibset_param& param);
    void setOpticalAxis(const _OpticalAxis_t* axis);
    void setReverseInit(int reverse, bool init);
    void switchViewDirectionCameratype(int expander, int direction, int cameraType);
    void setStabilizerQuaternionAndShift(const float* quaternion, const float* shift);
    void setStabilizerForProc(bool on) { stabilizer_.store(on); }
    // Takes the caller's block of 20 vectors (60 floats); null zeroes the samples.
    void setRollingShutterGyro(std::unique_ptr<float[]> block);
    void resetColorMatching(bool still);

    // View angles and mode.
    int getViewMode();
    void getViewAngleYZoom(float* angleX, float* angleY, float* zoom);
    void getViewAngleY(float* angleX, float* angleY);
    void setViewAngleYZoom(float angleX, float angleY, float zoom);
    void setZoomAngle(float zoom);

    void setDelegateOwner(QObject* owner) { delegateOwner_ = owner; }
    QObject* delegateOwner() const { return delegateOwner_.data(); }

    // Samples the process's resident size and user time.
    void updateStates();
    uint64_t lastRss() const { return lastRss_; }
    uint64_t lastUserTime() const { return lastUserTime_; }

    // Interaction (main thread). Key codes are ViewKeyCodes'; setPTR takes the key bits.
    void onBtnDirectionKeyOn(int keyCode, bool down);
    void setPTR(int bits);
    void setPTRMode(int bits, int expandMode);
    int setPTRY(float x, int y);
    void setZoom(float step);
    // The wheel's deltas, one notch being 1.0; non-finite deltas are ignored.
    void scrollWheel(float deltaX, float deltaY);
    void resetPTRZ();
    void resetAll();
    void resetZoom();
    void setZoomLock(bool on) { bZoomLock_ = on; }
    bool zoomLock() const { return bZoomLock_; }
    void setRolling(int speed);
    void startRolling();
    void stopRolling();
    void rollTimer();
    void setDropEnable(bool on) { bDropEnable_ = on; }
    bool isDropEnable() const { return bDropEnable_; }
    // The dropped local files' paths; other URLs are left out.
    static QStringList fileListInDraggingInfo(const QMimeData* mime);
    int heldKeyBits() const { return ctrBtnf_; }
    bool keyRepeatRunning() const { return timerCtr_ != nullptr; }
    bool fadeRunning() const { return timerD_ != nullptr || timerU_ != nullptr; }
    bool rollingRunning() const { return timerRolling_ != nullptr; }

    // Export rendering. In record mode the view's own drawing stops and each ring render draws
    // the frame off screen at width x height into the next slot of the export ring and answers
    // the slot's bytes (valid for eleven further ring renders); with preview the frame is also
    // shown. Null outside record mode (the frames are then only uploaded), for a size beyond a
    // slot or when the render fails.
    void setRecModeDir(bool on, int mode, int dir);
    bool getRec() const { return onRec_.load(); }
    uint8_t* SetPixelBuff2WidthHeight(const platform::PixelBufferRef& buff1,
                                      const platform::PixelBufferRef& buff2, int width, int height);
    uint8_t* SetPixelBuff2WidthHeightPrev(const platform::PixelBufferRef& buff1,
                                          const platform::PixelBufferRef& buff2, int width,
                                          int height, bool preview);
    const ExportRing& exportRing() const { return ring_; }
    // The same render into the caller's width x height x 4 bytes instead of a ring slot, for
    // frames of any size (the large stills); false outside record mode or when it fails.
    bool SetPixelBuff2WidthHeightInto(const platform::PixelBufferRef& buff1,
                                      const platform::PixelBufferRef& buff2, int width, int height,
                                      uint8_t* target);
    // Declares the inputs' frame size when it is not the declared one (as a file's first shown
    // frame does), so an export's frames need not have been shown first.
    void declareInputSize(int width, int height);

    // View path: while recording, every frame handed to SetPixelFrameTimeNo records the view's
    // state for its time; a movie export replays it frame by frame (execRecParamTime, before
    // each ring render), answering the stabiliser flag recorded for that frame.
    void setProc(bool on);
    bool getProc() const;
    void resetProc();
    bool execRecParam(platform::media::MediaTime time);
    size_t recordedPathLength() const;
    // Record mode without its renderer settings; tests set it to see that drawing stops.
    void setRecordModeForTesting(bool on) { onRec_.store(on); }
    // What the renderer drew last, RGBA, bottom row first (null before the first read-back).
    platform::PixelBufferRef shownFrame() const { return readback_.latest(); }
    uint64_t shownFrameCount() const { return readback_.captureCount(); }
    std::chrono::nanoseconds lastReadbackTime() const { return readback_.lastCaptureTime(); }
    platform::GlContext* glContext() const { return context_.get(); }
    ocvr_handle_t* renderer() const { return hOcvr_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The view takes the keys whenever its page brings it on screen.
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The view's lock: the GL context's recursive lock (nothing to guard without a context).
    class Lock {
    public:
        explicit Lock(const StitchView& view);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        platform::GlContext* context_;
    };

    void awakeFromNib();
    void presentDrawable(platform::GlContext& context);
    void redraw();
    void queueRedraw();
    void setColorMatching();
    void declareInput(int width, int height);
    void uploadFrame(const platform::PixelBufferRef& buffer, int no);
    // Under the lock: uploads the frames, then in record mode renders at width x height into
    // the target (null: the next ring slot) and answers it.
    uint8_t* renderForOutput(const platform::PixelBufferRef& buff1,
                             const platform::PixelBufferRef& buff2, int width, int height,
                             bool preview, uint8_t* target);
    void addRecParam(platform::media::MediaTime time);
    void setCropRing(int expandMode, int cropKind);
    void applyRecParam(const rec_param& entry);
    void showStill(platform::PixelBufferRef bgra);
    void mouseDown(QMouseEvent* event, int clickCount);
    void directionKey(QKeyEvent* event, bool down);
    void ctrBtntimer();
    void updateKeyRepeat(int expandMode);
    void releaseHeldKeys();
    void setTransParaD();
    void setTransParaU();
    void stepTransparency(float step, std::unique_ptr<ViewTimerSource::Timer>& timer);
    void stopFades();
    void runOnViewThread(std::function<void()> step);

    const OcvrApi& api_;
    std::unique_ptr<platform::GlContext> context_;
    ocvr_handle_t* hOcvr_ = nullptr;
    DrawableReadback readback_;

    // Guarded by the view's lock.
    int bitmaptype_ = 3;
    int prewidth_[3] = {0, 0, 0};
    int preheight_[3] = {0, 0, 0};
    bool bResetColorMatching_ = true;
    bool bStillColorMatching_ = true;
    float effectSaturation_ = 0.5f;
    float colorSaturation_ = 1.0f;
    int iReverse_ = 0;
    std::unique_ptr<ocvr_vector3[]> rollingShutterGyro_;
    platform::PixelBufferRef jpegbuff_;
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
    ViewCapture cap_;                     // the working copy of a mouse gesture

    // Main thread only.
    QRect maxFrame_;
    bool bBG_ = false;
    QColor colorBG_;
    bool hasCurrentMode_ = false;
    UnfoldData currentMode_;
    UnfoldModeMapping::ViewState state_;
    bool inPaint_ = false;
    QPointer<QObject> delegateOwner_;
    uint64_t lastRss_ = 0;
    uint64_t lastUserTime_ = 0;
    ViewTimerSource& timers_;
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
    std::atomic<bool> hasImage_{false};
    std::atomic<bool> onRec_{false};
    std::atomic<bool> stabilizer_{false};
    std::atomic<float> fRolling_{0.0f};  // read by the recording frame step on any thread

    // Steps from other threads for the view's own; last, so its waiting steps go first.
    ViewThreadTasks viewTasks_{this};
};

}  // namespace viewer
