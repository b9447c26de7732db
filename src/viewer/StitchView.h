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
// The view is the facade of three parts, each with its own state: its drawing (the read-back
// and the painted picture), its interaction (mouse, keys, wheel, timers, drops) and its export
// binding (record mode, the export ring and the view path). The parts share the renderer and
// its lock (ViewRenderer), never the view's fields: the view keeps the inputs, the mode record
// and the picture settings, and asks the parts.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"
#include "viewer/ExportRing.h"
#include "viewer/OcvrApi.h"
#include "viewer/QtViewTimerSource.h"
#include "viewer/StitchViewDrawing.h"
#include "viewer/StitchViewExport.h"
#include "viewer/StitchViewInteraction.h"
#include "viewer/StitchViewParams.h"
#include "viewer/UnfoldData.h"
#include "viewer/UnfoldModeMapping.h"
#include "viewer/ViewRenderer.h"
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
    bool has_image() const { return drawing_.hasImage(); }
    void setHas_image(bool on) { drawing_.setHasImage(on); }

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
    bool stabilizerForProc() const { return stabilizer_.load(); }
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
    void setZoomLock(bool on) { interaction_.setZoomLock(on); }
    bool zoomLock() const { return interaction_.zoomLock(); }
    void setRolling(int speed);
    void startRolling();
    void stopRolling();
    void rollTimer();
    void setDropEnable(bool on) { interaction_.setDropEnable(on); }
    bool isDropEnable() const { return interaction_.isDropEnable(); }
    // The dropped local files' paths; other URLs are left out.
    static QStringList fileListInDraggingInfo(const QMimeData* mime);
    int heldKeyBits() const { return interaction_.heldKeyBits(); }
    bool keyRepeatRunning() const { return interaction_.keyRepeatRunning(); }
    bool fadeRunning() const { return interaction_.fadeRunning(); }
    bool rollingRunning() const { return interaction_.rollingRunning(); }

    // Export rendering. In record mode the view's own drawing stops and each ring render draws
    // the frame off screen at width x height into the next slot of the export ring and answers
    // the slot's bytes (valid for eleven further ring renders); with preview the frame is also
    // shown. Null outside record mode (the frames are then only uploaded), for a size beyond a
    // slot or when the render fails.
    void setRecModeDir(bool on, int mode, int dir);
    bool getRec() const { return export_.recording(); }
    uint8_t* SetPixelBuff2WidthHeight(const platform::PixelBufferRef& buff1,
                                      const platform::PixelBufferRef& buff2, int width, int height);
    uint8_t* SetPixelBuff2WidthHeightPrev(const platform::PixelBufferRef& buff1,
                                          const platform::PixelBufferRef& buff2, int width,
                                          int height, bool preview);
    const ExportRing& exportRing() const { return export_.ring(); }
    // The same render into the caller's width x height x 4 bytes instead of a ring slot, for
    // frames of any size (the large stills); false outside record mode or when it fails.
    bool SetPixelBuff2WidthHeightInto(const platform::PixelBufferRef& buff1,
                                      const platform::PixelBufferRef& buff2, int width, int height,
                                      uint8_t* target);
    // The planar frame stitched on the CPU into the planar target, where the projection takes
    // it (exportsPlanar); false with nothing written otherwise. Nothing is shown.
    bool SetPixelBuffPlanarWidthHeightInto(const platform::PixelBufferRef& frame, int width,
                                           int height, const platform::PixelBufferRef& target);
    bool exportsPlanar() const;
    bool exportPathHoldsStill() const { return export_.pathHoldsStill(); }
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
    void setRecordModeForTesting(bool on) { export_.setRecordModeForTesting(on); }
    // What the renderer drew last, RGBA, bottom row first (null before the first read-back).
    platform::PixelBufferRef shownFrame() const { return drawing_.shownFrame(); }
    uint64_t shownFrameCount() const { return drawing_.shownFrameCount(); }
    std::chrono::nanoseconds lastReadbackTime() const { return drawing_.lastReadbackTime(); }
    platform::GlContext* glContext() const { return renderer_.context(); }
    ocvr_handle_t* renderer() const { return renderer_.handle(); }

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
    using Lock = ViewRenderer::Lock;

    void awakeFromNib();
    void redraw() { drawing_.redraw(); }
    // Under the lock: the colour matching of the next upload, the inputs' declared size and
    // one frame's upload.
    void setColorMatching();
    void declareInput(int width, int height);
    void uploadFrame(const platform::PixelBufferRef& buffer, int no);
    void showStill(platform::PixelBufferRef bgra);
    // Under the lock: uploads an export's frames, then in record mode has the export render
    // them at width x height into the target (null: the next ring slot).
    uint8_t* renderForOutput(const platform::PixelBufferRef& buff1,
                             const platform::PixelBufferRef& buff2, int width, int height,
                             bool preview, uint8_t* target);
    // Under the lock: what the view adds to a recorded frame of the view path.
    StitchViewExport::ViewState pathViewState() const;
    void runOnViewThread(std::function<void()> step);

    const OcvrApi& api_;
    // First: the parts hold it, and the context outlives them.
    ViewRenderer renderer_{api_};
    // The parts; each names the owner of its own fields.
    StitchViewExport export_{renderer_};
    StitchViewDrawing drawing_{*this, renderer_, export_};
    StitchViewInteraction interaction_;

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

    // Main thread only.
    QRect maxFrame_;
    bool hasCurrentMode_ = false;
    UnfoldData currentMode_;
    UnfoldModeMapping::ViewState state_;
    QPointer<QObject> delegateOwner_;
    uint64_t lastRss_ = 0;
    uint64_t lastUserTime_ = 0;

    // Set from any thread.
    std::atomic<bool> stabilizer_{false};

    // Steps from other threads for the view's own; last, so its waiting steps go first.
    ViewThreadTasks viewTasks_{this};
};

}  // namespace viewer
