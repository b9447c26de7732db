#include "viewer/StitchView.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QThread>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "stitching/StitchingExpanders.h"
#include "viewer/StillImageConverter.h"
#include "viewer/StitchViewNotifications.h"

namespace viewer {

namespace {

constexpr int kRollingShutterSamples = 20;

void registerExpandersOnce() {
    static std::once_flag once;
    std::call_once(once, [] { stitching::registerStitchingExpanders(); });
}

struct ColorPreset {
    int tag;
    float red, green, blue, saturation;
};

constexpr ColorPreset kColorPresets[] = {
    {StitchView::kColorUnderwater, 1.45f, 0.94f, 0.8f, 1.0f},
    {StitchView::kColorSepia, 1.25f, 0.94f, 0.73f, 0.04f},
    {StitchView::kColorMonochrome, 1.0f, 1.0f, 1.0f, 0.0f},
};

constexpr auto kRepeatFirst = std::chrono::milliseconds(200);
constexpr auto kRepeatFast = std::chrono::milliseconds(20);
constexpr auto kRepeatAdjust = std::chrono::milliseconds(100);
constexpr auto kFadeStep = std::chrono::milliseconds(200);
constexpr auto kRollingTick = std::chrono::microseconds(33333);  // 30 per second
constexpr float kDomeFadeZoom = 0.23f;
// Touchpads report pixels; about ten make one wheel notch.
constexpr float kPixelsPerNotch = 10.0f;

// One step of the direction and zoom keys: a move of x, y points or a zoom step.
struct KeyStep {
    int bit;
    float x, y, zoom;
};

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
constexpr KeyStep kOtherSteps[] = {
    {StitchView::kBitUp, 0, -5, 0},       {StitchView::kBitDown, 0, 5, 0},
    {StitchView::kBitLeft, 5, 0, 0},      {StitchView::kBitRight, -5, 0, 0},
    {StitchView::kBitZoomIn, 0, 0, 0.3f}, {StitchView::kBitZoomOut, 0, 0, -0.3f},
};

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
    const QWidget* window = view.window();
    return {event.scenePosition().x(), window->height() - event.scenePosition().y()};
}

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

StitchView::Lock::Lock(const StitchView& view) : context_(view.context_.get()) {
    if (context_ != nullptr) {
        context_->lock();
    }
}

StitchView::Lock::~Lock() {
    if (context_ != nullptr) {
        context_->unlock();
    }
}

StitchView::StitchView(QWidget* parent, const QRect& frame, const OcvrApi& api,
                       ViewTimerSource& timers)
    : QWidget(parent), api_(api), cap_(api), timers_(timers) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    maxFrame_ = frame;
    if (frame.isValid()) {
        setGeometry(frame);
    }
    awakeFromNib();
}

StitchView::~StitchView() {
    timerCtr_.reset();
    timerD_.reset();
    timerU_.reset();
    timerRolling_.reset();
    if (hOcvr_ != nullptr) {
        Lock lock(*this);
        cap_.release();
        (void)api_.close(hOcvr_);
        hOcvr_ = nullptr;
    }
}

void StitchView::awakeFromNib() {
    registerExpandersOnce();
    std::string error;
    context_ = platform::GlContext::create(&error);
    if (!context_) {
        platform::Log::format("StitchView : no GL context (%s); the view stays empty",
                              error.c_str());
    } else {
        context_->setPresentCallback([this](platform::GlContext& c) { presentDrawable(c); });
    }
    Lock lock(*this);
    bitmaptype_ = 3;
    hOcvr_ = api_.open(context_.get(), kInputCount);
    if (hOcvr_ == nullptr && context_) {
        platform::Log::format(
            "StitchView : the renderer could not be opened; the view stays empty");
    }
    hasCurrentMode_ = false;
    (void)api_.set_aspect_fixed(hOcvr_, 0.3f);
    (void)api_.set_transparency(hOcvr_, 1.0f, 1.0f, 0.8f);
    (void)api_.set_mode(hOcvr_, 11, 1);
    (void)api_.set_viewmode(hOcvr_, 0);
    (void)api_.reset_crop(hOcvr_);
    (void)api_.set_output(hOcvr_, 0, 1920, 1080);
    (void)api_.enable_output(hOcvr_, 0);
    if (width() > 0 && height() > 0) {
        (void)api_.set_display(hOcvr_, width(), height());
    }
    // Key events, the first click and dragged URLs.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

// ---- Layout ----

void StitchView::setFrame(const QRect& frame) {
    maxFrame_ = frame;
    setGeometry(fitFrame());
}

QRect StitchView::fitFrame() const {
    if (!hasCurrentMode_) {
        return maxFrame_;
    }
    // Width and height parts of the aspect; 0 leaves the frame as it is.
    int aw = 0;
    int ah = 0;
    switch (currentMode_.viewAspect) {
        case 0:
            aw = 2, ah = 1;
            break;
        case 1:
            aw = 16, ah = 9;
            break;
        case 2:
            aw = 4, ah = 3;
            break;
        default:
            return maxFrame_;
    }
    double x = maxFrame_.x();
    double y = maxFrame_.y();
    double w = maxFrame_.width();
    double h = maxFrame_.height();
    if (ah * w > aw * h) {
        const double fitted = aw * h / ah;
        x += (w - fitted) / 2.0;
        w = fitted;
    } else {
        const double fitted = ah * w / aw;
        y += (h - fitted) / 2.0;
        h = fitted;
    }
    return QRectF(x, y, w, h).toRect();
}

void StitchView::reshape() {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    Lock lock(*this);
    (void)api_.set_display(hOcvr_, width(), height());
}

void StitchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reshape();
}

// ---- Drawing ----

void StitchView::drawScene() {
    Lock lock(*this);
    if (hasImage_.load()) {
        if (!onRec_.load()) {
            (void)api_.render(hOcvr_, 0, nullptr, nullptr, nullptr, 1);
        }
    } else {
        (void)api_.render(hOcvr_, -1, nullptr, nullptr, nullptr, 1);
    }
}

void StitchView::presentDrawable(platform::GlContext& context) {
    if (!readback_.capture(context)) {
        return;
    }
    // Inside paintEvent the picture is painted right after; elsewhere (the export thread, a
    // renderer call that draws) a paint is queued, never waited for.
    if (!(QThread::currentThread() == thread() && inPaint_)) {
        queueRedraw();
    }
}

void StitchView::paintEvent(QPaintEvent*) {
    inPaint_ = true;
    drawScene();
    inPaint_ = false;
    QPainter painter(this);
    if (!hasImage_.load()) {
        painter.fillRect(rect(), bBG_ ? colorBG_ : QColor(Qt::white));
        return;
    }
    const platform::PixelBufferRef frame = readback_.latest();
    if (!frame) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    platform::PixelBuffer::ScopedLock lock(frame);
    // The read-back's R, G, B, A bytes, wrapped, not copied; GL rows come bottom first.
    const QImage image(lock.data(), frame->width(), frame->height(),
                       static_cast<qsizetype>(frame->bytesPerRow()), QImage::Format_RGBX8888);
    painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, height()));
    painter.drawImage(QRect(0, 0, width(), height()), image);
}

void StitchView::redraw() {
    if (QThread::currentThread() == thread()) {
        update();
    } else {
        queueRedraw();
    }
}

// Any thread: a paint request queued to the main thread (dropped if the view has gone by then).
void StitchView::queueRedraw() {
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

// ---- Frames ----

void StitchView::setColorMatching() {
    if (bStillColorMatching_) {
        (void)api_.reset_color_matching(hOcvr_, 1);
    } else if (bResetColorMatching_) {
        (void)api_.reset_color_matching(hOcvr_, 1);
        bResetColorMatching_ = false;
    } else {
        (void)api_.reset_color_matching(hOcvr_, 0);
    }
}

void StitchView::resetColorMatching(bool still) {
    Lock lock(*this);
    bResetColorMatching_ = true;
    bStillColorMatching_ = still;
}

// A pixel buffer has no planes here, so planes 1 and 2 count as 0 x 0.
void StitchView::declareInput(int width, int height) {
    const int widths[3] = {width, 0, 0};
    const int heights[3] = {height, 0, 0};
    if (bitmaptype_ == 1 && std::equal(widths, widths + 3, prewidth_) &&
        std::equal(heights, heights + 3, preheight_)) {
        return;
    }
    bitmaptype_ = 1;
    std::copy(widths, widths + 3, prewidth_);
    std::copy(heights, heights + 3, preheight_);
    (void)api_.set_input(hOcvr_, 1, width, height);
}

void StitchView::SetPixelFrameTimeNo(const platform::PixelBufferRef& buffer,
                                     platform::media::MediaTime frameTime, int no) {
    if (!buffer) {
        return;
    }
    Lock lock(*this);
    if (recproc_) {
        addRecParam(frameTime);
    }
    setColorMatching();
    declareInput(buffer->width(), buffer->height());
    uploadFrame(buffer, no);
    hasImage_.store(true);
}

// Under the lock: the frame's bytes are locked only while the renderer copies them.
void StitchView::uploadFrame(const platform::PixelBufferRef& buffer, int no) {
    platform::PixelBuffer::ScopedLock pixels(buffer);
    if (buffer->isPlanar()) {
        (void)api_.set_frame_planar(hOcvr_, no, buffer.get());
    } else {
        (void)api_.set_frame(hOcvr_, no, buffer.get());
    }
}

// ---- Export rendering ----

void StitchView::setRecModeDir(bool on, int, int) {
    {
        Lock lock(*this);
        onRec_.store(on);
        (void)api_.enable_output(hOcvr_, on ? 1 : 0);
        if (!on) {
            ring_.release();
            replayScratch_ = {};
        }
    }
    // The export may switch record mode from its own thread; the timer lives on the view's.
    runOnViewThread([this, on] {
        if (on) {
            stopRolling();
        } else {
            startRolling();
        }
    });
}

// ---- View path ----

void StitchView::setProc(bool on) {
    Lock lock(*this);
    recproc_ = on;
    if (on) {
        preExpMode_ = -1;
        recarray_.clear();
        runOnViewThread([this] { stopRolling(); });
        return;
    }
    ocvr_parameter_all_t record{};
    if (api_.get_param_all(hOcvr_, &record) != 0) {
        (void)api_.set_param_all(hOcvr_, &record);
    }
}

bool StitchView::getProc() const {
    Lock lock(*this);
    return recproc_;
}

void StitchView::resetProc() {
    Lock lock(*this);
    recarray_.clear();
}

size_t StitchView::recordedPathLength() const {
    Lock lock(*this);
    return recarray_.size();
}

// Under the lock, on the thread that delivers the frames (the main thread).
void StitchView::addRecParam(platform::media::MediaTime time) {
    rec_param entry;
    entry.timeSeconds = time.seconds();
    // While a path is recorded the rotation advances once per recorded frame.
    (void)setPTRY(fRolling_.load(), 0);
    (void)api_.get_param_all(hOcvr_, &entry.view);
    int32_t mode = 0;
    int32_t view = 0;
    (void)api_.get_mode(hOcvr_, &mode);
    (void)api_.get_viewmode(hOcvr_, &view);
    entry.expandMode = mode;
    entry.effectMode = state_.effectMode;
    entry.viewMode = view;
    const int tag = hasCurrentMode_ ? currentMode_.unfold : 0;
    entry.cropKind = tag == 1 || tag == 2 ? tag : 0;
    entry.stabilizer = stabilizer_.load() ? 1 : 0;
    recarray_.push_back(entry);
}

void StitchView::setCropRing(int expandMode, int cropKind) {
    if (expandMode != 0 || (cropKind != 1 && cropKind != 2)) {
        (void)api_.reset_crop(hOcvr_);
    } else if (cropKind == 1) {
        (void)api_.set_crop(hOcvr_, 0.8f, 0.6f, 0.0f, 0.0f);
    } else {
        (void)api_.set_crop(hOcvr_, 0.8716f, 0.4903f, 0.0f, 0.0f);
    }
}

void StitchView::applyRecParam(const rec_param& entry) {
    (void)api_.set_mode(hOcvr_, entry.expandMode, 0);
    (void)api_.set_effectmode(hOcvr_, entry.effectMode);
    (void)api_.set_viewmode(hOcvr_, entry.viewMode);
    setCropRing(entry.expandMode, entry.cropKind);
    preExpMode_ = entry.expandMode;
    preEffectMode_ = entry.effectMode;
    preViewMode_ = entry.viewMode;
    preRing_ = entry.cropKind;
    (void)api_.set_param_all(hOcvr_, &entry.view);
}

bool StitchView::execRecParam(platform::media::MediaTime time) {
    Lock lock(*this);
    const double s = time.seconds();
    if (recarray_.empty()) {
        return stabilizer_.load();
    }
    // The first entry at or after the frame's time stays; earlier ones are used up, except on
    // the first replayed frame, which takes the first entry whatever its time.
    rec_param entry = recarray_.front();
    while (entry.timeSeconds < s && preExpMode_ != -1) {
        recarray_.pop_front();
        if (recarray_.empty()) {
            break;
        }
        entry = recarray_.front();
    }
    if (preExpMode_ == -1) {
        preExpMode_ = -2;
        int32_t width = 0;
        int32_t height = 0;
        (void)api_.get_output(hOcvr_, &width, &height);
        if (ExportRing::fits(width, height)) {
            replayScratch_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            (void)api_.render(hOcvr_, 0, replayScratch_.data(), nullptr, nullptr, 1);
        }
        applyRecParam(entry);
    } else if (entry.expandMode == preExpMode_ && entry.effectMode == preEffectMode_ &&
               entry.viewMode == preViewMode_ && entry.cropKind == preRing_) {
        (void)api_.set_param_all(hOcvr_, &entry.view);
    } else if (preExpMode_ == -2) {
        applyRecParam(entry);
    } else {
        // The mode changes on this frame: it keeps the previous view, the next one applies it.
        preExpMode_ = -2;
    }
    return entry.stabilizer != 0;
}

uint8_t* StitchView::SetPixelBuff2WidthHeight(const platform::PixelBufferRef& buff1,
                                              const platform::PixelBufferRef& buff2, int width,
                                              int height) {
    return SetPixelBuff2WidthHeightPrev(buff1, buff2, width, height, true);
}

uint8_t* StitchView::SetPixelBuff2WidthHeightPrev(const platform::PixelBufferRef& buff1,
                                                  const platform::PixelBufferRef& buff2, int width,
                                                  int height, bool preview) {
    Lock lock(*this);
    return renderForOutput(buff1, buff2, width, height, preview, nullptr);
}

bool StitchView::SetPixelBuff2WidthHeightInto(const platform::PixelBufferRef& buff1,
                                              const platform::PixelBufferRef& buff2, int width,
                                              int height, uint8_t* target) {
    if (target == nullptr) {
        return false;
    }
    Lock lock(*this);
    return renderForOutput(buff1, buff2, width, height, true, target) != nullptr;
}

void StitchView::declareInputSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    Lock lock(*this);
    declareInput(width, height);
}

uint8_t* StitchView::renderForOutput(const platform::PixelBufferRef& buff1,
                                     const platform::PixelBufferRef& buff2, int width, int height,
                                     bool preview, uint8_t* target) {
    setColorMatching();
    // The pair declares its own size: the view may never have shown a frame of it.
    if (const platform::PixelBufferRef& sized = buff1 ? buff1 : buff2) {
        declareInput(sized->width(), sized->height());
    }
    if (buff1) {
        uploadFrame(buff1, 0);
    }
    if (buff2) {
        uploadFrame(buff2, 1);
    }
    if (!onRec_.load()) {
        hasImage_.store(true);
        return nullptr;
    }
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // A slot holds 5760 x 2880 pixels; a larger frame (a big still size) is refused, not written.
    if (target == nullptr && !ExportRing::fits(width, height)) {
        return nullptr;
    }
    recwidth_ = width;
    recheight_ = height;
    (void)api_.set_output(hOcvr_, 0, width, height);
    uint8_t* out = target != nullptr ? target : ring_.nextSlot();
    if (out == nullptr || api_.render(hOcvr_, 0, out, nullptr, nullptr, preview ? 1 : 0) == 0) {
        return nullptr;
    }
    return out;
}

void StitchView::SetImage(const QImage& image) {
    Lock lock(*this);
    (void)api_.reset_color_matching(hOcvr_, 1);
    platform::PixelBufferRef bgra = StillImageConverter::toBgra(image, std::move(jpegbuff_));
    showStill(std::move(bgra));
}

void StitchView::SetImage(const platform::PixelBufferRef& image) {
    Lock lock(*this);
    (void)api_.reset_color_matching(hOcvr_, 1);
    platform::PixelBufferRef bgra = StillImageConverter::toBgra(image, std::move(jpegbuff_));
    showStill(std::move(bgra));
}

// Called under the lock with the converted picture (null: refused, nothing shown).
void StitchView::showStill(platform::PixelBufferRef bgra) {
    if (!bgra) {
        return;
    }
    if (prewidth_[0] != bgra->width() || preheight_[0] != bgra->height() || bitmaptype_ != 1) {
        bitmaptype_ = 1;
        std::fill(prewidth_, prewidth_ + 3, bgra->width());
        std::fill(preheight_, preheight_ + 3, bgra->height());
        (void)api_.set_input(hOcvr_, 1, bgra->width(), bgra->height());
    }
    jpegbuff_ = std::move(bgra);
    uploadFrame(jpegbuff_, 0);
    hasImage_.store(true);
}

void StitchView::viewClear() {
    Lock lock(*this);
    hasImage_.store(false);
}

// ---- Mode records ----

void StitchView::setMode(const UnfoldData& record) {
    {
        Lock lock(*this);
        currentMode_ = record;
        hasCurrentMode_ = true;
        UnfoldModeMapping(api_, hOcvr_).apply(record, state_);
    }
    setFrame(maxFrame_);
    redraw();
}

void StitchView::setAdjustModeWithDraw(bool on, bool draw) {
    if (on) {
        {
            Lock lock(*this);
            state_.calibSingleGlobal = true;
            (void)api_.set_mode(hOcvr_, 5, 1);
            (void)api_.set_output(hOcvr_, 0, 1440, 1080);
        }
        setFrame(maxFrame_);
        redraw();
        return;
    }
    state_.calibSingleGlobal = false;
    if (draw && hasCurrentMode_) {
        setMode(currentMode_);
    }
}

// ---- Colour, effect and calibration ----

void StitchView::setBGColor(const QColor& color) {
    colorBG_ = color;
    bBG_ = true;
}

void StitchView::setColorRGB(int tag, float r, float g, float b) {
    ColorPreset preset{kColorNormal, 1.0f, 1.0f, 1.0f, 1.0f};
    if (tag == kColorCustom) {
        preset = {tag, r, g, b, 1.0f};
    }
    for (const ColorPreset& p : kColorPresets) {
        if (p.tag == tag) {
            preset = p;
        }
    }
    {
        Lock lock(*this);
        (void)api_.set_color(hOcvr_, preset.red, preset.green, preset.blue);
        (void)api_.set_saturation(hOcvr_, effectSaturation_ * preset.saturation);
        colorSaturation_ = preset.saturation;
    }
    redraw();
}

void StitchView::setParam(const _adset_param& param) {
    {
        Lock lock(*this);
        (void)api_.set_filter(hOcvr_, param.sharpnessFlag ? param.sharpnessLevel : 0);
        (void)api_.set_contrast(hOcvr_, param.contrast);
        (void)api_.set_brightness(hOcvr_, param.brightness);
        (void)api_.set_saturation(hOcvr_, colorSaturation_ * param.saturation);
        (void)api_.set_blending(hOcvr_, param.blendingFlag);
        if (param.stitchPositionDeg) {
            (void)api_.set_stitching_offset(hOcvr_, *param.stitchPositionDeg);
        }
        effectSaturation_ = param.saturation;
    }
    redraw();
}

void StitchView::setLittlePlanet(bool on) {
    {
        Lock lock(*this);
        (void)api_.set_effectmode(hOcvr_, on ? 1 : 0);
    }
    redraw();
}

void StitchView::setCalibEnable(bool on) {
    {
        Lock lock(*this);
        (void)api_.set_blend_ext(hOcvr_, on ? 1 : 0);
    }
    redraw();
}

void StitchView::setCalib(const _calibset_param& param) {
    {
        Lock lock(*this);
        (void)api_.set_pan(hOcvr_, param.lens, param.panDeg);
        (void)api_.set_tilt(hOcvr_, param.lens, param.tiltDeg);
        (void)api_.set_roll(hOcvr_, param.lens, param.rollDeg);
        (void)api_.set_zoom(hOcvr_, param.lens, param.distance);
    }
    redraw();
}

void StitchView::setOpticalAxis(const _OpticalAxis_t* axis) {
    ocvr_factory_calib_t calib{0, 0, 0, 0, 0, 1};
    if (axis != nullptr) {
        const media::dv_rational values[6] = {axis->Yaw, axis->Roll, axis->Pitch,
                                              axis->X,   axis->Y,    axis->Radius};
        bool usable = axis->Radius.nume != 0;
        for (const media::dv_rational& v : values) {
            usable = usable && v.deno != 0;
        }
        if (usable) {
            float* out[6] = {&calib.yaw, &calib.roll, &calib.pitch,
                             &calib.x,   &calib.y,    &calib.radius};
            for (int i = 0; i < 6; ++i) {
                *out[i] = static_cast<float>(values[i].nume) / static_cast<float>(values[i].deno);
            }
        }
    }
    Lock lock(*this);
    (void)api_.set_factory_calib(hOcvr_, &calib);
}

void StitchView::setReverseInit(int reverse, bool init) {
    {
        Lock lock(*this);
        iReverse_ = reverse;
        for (int lens = 0; lens < 2; ++lens) {
            float rollDeg = 0.0f;
            (void)api_.get_roll(hOcvr_, &rollDeg, lens);
            if (reverse != 0) {
                rollDeg += 180.0f;
            } else if (!init) {
                rollDeg -= 180.0f;
            }
            (void)api_.set_roll(hOcvr_, lens, rollDeg);
        }
    }
    redraw();
}

void StitchView::switchViewDirectionCameratype(int expander, int direction, int cameraType) {
    Lock lock(*this);
    std::unique_ptr<platform::GlContext::Scope> current;
    if (context_) {
        current = std::make_unique<platform::GlContext::Scope>(*context_);
    }
    if (expander == 1) {
        (void)api_.set_camera_type(hOcvr_, cameraType);
        (void)api_.set_mode(hOcvr_, direction != 0 ? 17 : 19, 1);
        (void)api_.set_viewmode(hOcvr_, 0);
    } else if (expander == 0) {
        (void)api_.set_mode(hOcvr_, 16, 1);
    } else {
        (void)api_.set_mode(hOcvr_, 21, 1);
    }
    (void)api_.reset_crop(hOcvr_);
}

void StitchView::setStabilizerQuaternionAndShift(const float* quaternion, const float* shift) {
    ocvr_stabilize_data_t data{1, 0, 0, 0, 0, 0, 0};
    if (quaternion != nullptr && shift != nullptr) {
        data = {quaternion[0], quaternion[1], quaternion[2], quaternion[3],
                shift[0],      shift[1],      shift[2]};
    }
    Lock lock(*this);
    (void)api_.set_stabilize_data(hOcvr_, &data);
}

void StitchView::setRollingShutterGyro(std::unique_ptr<float[]> block) {
    Lock lock(*this);
    if (!rollingShutterGyro_) {
        rollingShutterGyro_ = std::make_unique<ocvr_vector3[]>(kRollingShutterSamples);
    }
    for (int i = 0; i < kRollingShutterSamples; ++i) {
        rollingShutterGyro_[i] =
            block ? ocvr_vector3{block[3 * i], block[3 * i + 1], block[3 * i + 2]}
                  : ocvr_vector3{0, 0, 0};
    }
    (void)api_.set_rolling_shutter_data(hOcvr_, rollingShutterGyro_.get());
}

// ---- View angles ----

int StitchView::getViewMode() {
    Lock lock(*this);
    int32_t mode = 0;
    (void)api_.get_mode(hOcvr_, &mode);
    return mode;
}

void StitchView::getViewAngleYZoom(float* angleX, float* angleY, float* zoom) {
    Lock lock(*this);
    (void)api_.get_view_angle(hOcvr_, angleX, angleY);
    (void)api_.get_view(hOcvr_, nullptr, nullptr, zoom);
}

void StitchView::getViewAngleY(float* angleX, float* angleY) {
    Lock lock(*this);
    (void)api_.get_view_angle(hOcvr_, angleX, angleY);
}

void StitchView::setViewAngleYZoom(float angleX, float angleY, float zoom) {
    Lock lock(*this);
    (void)api_.set_view_angle(hOcvr_, angleX, angleY, zoom);
}

void StitchView::setZoomAngle(float zoom) {
    Lock lock(*this);
    ocvr_parameter_all_t record{};
    if (api_.get_param_all(hOcvr_, &record) != 0) {
        record.zoom = zoom;
        (void)api_.set_param_all(hOcvr_, &record);
    }
}

// ---- Interaction ----

void StitchView::runOnViewThread(std::function<void()> step) {
    viewTasks_.run(std::move(step));
}

void StitchView::mouseDown(QMouseEvent* event, int clickCount) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    {
        Lock lock(*this);
        (void)cap_.takeIfNone(hOcvr_);
        cpoint_ = windowPointYUp(*this, *event);
    }
    platform::NotificationCenter::defaultCenter().post(MSG_MyMouseDown, this,
                                                       eventInfo(*event, clickCount));
}

void StitchView::mousePressEvent(QMouseEvent* event) {
    mouseDown(event, 1);
}

void StitchView::mouseDoubleClickEvent(QMouseEvent* event) {
    mouseDown(event, 2);
}

void StitchView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        if (rect().contains(event->position().toPoint())) {
            platform::NotificationCenter::defaultCenter().post(MSG_MyMouseMoved, this,
                                                               eventInfo(*event, 0));
        }
        return;
    }
    {
        Lock lock(*this);
        ptzr_params_t* c = cap_.take(hOcvr_);
        const QPointF at = windowPointYUp(*this, *event);
        const float dx = static_cast<float>(at.x() - cpoint_.x());
        const float dy = static_cast<float>(at.y() - cpoint_.y());
        const auto idx = static_cast<int32_t>(dx);
        const auto idy = static_cast<int32_t>(dy);
        int32_t mode = 0;
        (void)api_.get_mode(hOcvr_, &mode);
        switch (mode) {
            case 5:
                (void)api_.set_position_d(hOcvr_, c, idx, idy);
                break;
            case 7:
                (void)api_.set_view_d(hOcvr_, c, idx, idy, 0.0f);
                break;
            case 8:
                (void)api_.set_view_d(hOcvr_, c, -idx, -idy, 0.0f);
                break;
            case 11:
                (void)api_.set_position_d(hOcvr_, c, idx, -idy);
                break;
            case 17:
                (void)api_.set_ptr_d(hOcvr_, c, dy, dx, 0.0f);
                break;
            case 1:
            case 4:
                (void)api_.set_ptr_d(hOcvr_, c, dx, dy, 0.0f);
                break;
            default:
                (void)api_.set_ptr_d(hOcvr_, c, dx, -dy, 0.0f);
                break;
        }
        cpoint_ = at;
        cap_.update(hOcvr_);
    }
    redraw();
    platform::NotificationCenter::defaultCenter().post(MSG_MyMouseDragged, this,
                                                       eventInfo(*event, 0));
}

void StitchView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    {
        Lock lock(*this);
        cap_.release();
    }
    platform::NotificationCenter::defaultCenter().post(MSG_MyMouseUp, this, eventInfo(*event, 1));
}

// Moves without a button come only while the pointer is over the view.
void StitchView::enterEvent(QEnterEvent* event) {
    setMouseTracking(true);
    QWidget::enterEvent(event);
}

void StitchView::leaveEvent(QEvent* event) {
    setMouseTracking(false);
    QWidget::leaveEvent(event);
}

void StitchView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull()) {
        scrollWheel(static_cast<float>(pixels.x()) / kPixelsPerNotch,
                    static_cast<float>(pixels.y()) / kPixelsPerNotch);
    } else {
        const QPoint angle = event->angleDelta();
        scrollWheel(static_cast<float>(angle.x()) / 120.0f, static_cast<float>(angle.y()) / 120.0f);
    }
    event->accept();
}

void StitchView::scrollWheel(float deltaX, float deltaY) {
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY)) {
        return;
    }
    {
        Lock lock(*this);
        if (recproc_ && hasCurrentMode_ && currentMode_.unfold == 12) {
            return;
        }
        float amount = std::sqrt(deltaX * deltaX + deltaY * deltaY);
        if ((deltaX < 0.0f) != (deltaY < 0.0f)) {
            amount = -amount;
        }
        ptzr_params_t* c = cap_.take(hOcvr_);
        int32_t mode = 0;
        (void)api_.get_mode(hOcvr_, &mode);
        if (mode == 7 || mode == 8) {
            (void)api_.set_view_d(hOcvr_, c, 0, 0, amount);
        } else if (!bZoomLock_) {
            (void)api_.set_zoom_d(hOcvr_, c, amount);
        }
        cap_.update(hOcvr_);
        cap_.release();
    }
    redraw();
}

void StitchView::keyPressEvent(QKeyEvent* event) {
    directionKey(event, true);
}

void StitchView::keyReleaseEvent(QKeyEvent* event) {
    directionKey(event, false);
}

void StitchView::directionKey(QKeyEvent* event, bool down) {
    // The view's own timer repeats a held key.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const int code = down ? keyCodes_.pressed(event->key(), event->nativeScanCode())
                          : keyCodes_.released(event->key(), event->nativeScanCode());
    onBtnDirectionKeyOn(code, down);
    if (code == ViewKeyCodes::kOther) {
        event->ignore();
    }
}

// A key released after the focus went elsewhere never comes here; without this the view
// would go on stepping.
void StitchView::releaseHeldKeys() {
    ctrBtnf_ = 0;
    keyCodes_.clear();
    timerCtr_.reset();
}

void StitchView::focusOutEvent(QFocusEvent* event) {
    releaseHeldKeys();
    QWidget::focusOutEvent(event);
}

void StitchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void StitchView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        releaseHeldKeys();
    }
    QWidget::changeEvent(event);
}

void StitchView::onBtnDirectionKeyOn(int keyCode, bool down) {
    const int mode = getViewMode();
    if (keyCode == ViewKeyCodes::kEscape) {
        // Posted once, for the press.
        if (down) {
            platform::NotificationCenter::defaultCenter().post(MSG_MyKeyESC, this);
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
    updateKeyRepeat(mode);
}

void StitchView::updateKeyRepeat(int expandMode) {
    if (timerCtr_ && ctrBtnf_ == 0) {
        timerCtr_.reset();
    } else if (!timerCtr_ && ctrBtnf_ != 0) {
        ctrInterval_ = expandMode == 5 ? kRepeatAdjust : kRepeatFirst;
        timerCtr_ = timers_.startRepeating(ctrInterval_, [this] { ctrBtntimer(); });
    }
}

void StitchView::ctrBtntimer() {
    setPTRMode(ctrBtnf_, getViewMode());
    if (ctrInterval_ == kRepeatFirst) {
        ctrInterval_ = kRepeatFast;
        timerCtr_ = timers_.startRepeating(ctrInterval_, [this] { ctrBtntimer(); });
    }
}

void StitchView::setPTR(int bits) {
    setPTRMode(bits, getViewMode());
}

void StitchView::setPTRMode(int bits, int expandMode) {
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
            setZoom(step.zoom);
        } else {
            (void)setPTRY(step.x, static_cast<int>(step.y));
        }
    }
    redraw();
}

int StitchView::setPTRY(float x, int y) {
    Lock lock(*this);
    ViewCapture temporary(api_);
    ViewCapture& use = cap_.held() ? cap_ : temporary;
    ptzr_params_t* c = use.takeIfNone(hOcvr_);
    int32_t mode = 0;
    (void)api_.get_mode(hOcvr_, &mode);
    const auto ix = static_cast<int32_t>(x);
    switch (mode) {
        case 5:
        case 11:
            (void)api_.set_position_d(hOcvr_, c, ix, y);
            break;
        case 7:
        case 8:
            (void)api_.set_view_d(hOcvr_, c, ix, y, 0.0f);
            break;
        case 17:
            (void)api_.set_ptr_d(hOcvr_, c, static_cast<float>(y), x, 0.0f);
            break;
        default:
            (void)api_.set_ptr_d(hOcvr_, c, x, static_cast<float>(y), 0.0f);
            break;
    }
    use.update(hOcvr_);
    return 0;
}

void StitchView::setZoom(float step) {
    Lock lock(*this);
    ViewCapture temporary(api_);
    ViewCapture& use = cap_.held() ? cap_ : temporary;
    ptzr_params_t* c = use.takeIfNone(hOcvr_);
    int32_t mode = 0;
    (void)api_.get_mode(hOcvr_, &mode);
    if (mode == 8) {
        (void)api_.set_view_d(hOcvr_, c, 0, 0, step);
    } else if (mode == 7) {
        (void)api_.set_view_d(hOcvr_, c, 0, 0, step);
        use.update(hOcvr_);
        float zoom = 1.0f;
        (void)api_.get_view(hOcvr_, nullptr, nullptr, &zoom);
        // A dome zoomed far out fades away, and fades back in when zoomed in again.
        if (zoom <= kDomeFadeZoom) {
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
        (void)api_.set_zoom_d(hOcvr_, c, step);
    }
    use.update(hOcvr_);
}

void StitchView::setTransParaD() {
    stepTransparency(-0.1f, timerD_);
}

void StitchView::setTransParaU() {
    stepTransparency(0.1f, timerU_);
}

// One fade step; at its end value (0 fading out, 1 fading in) the fade's timer stops instead.
void StitchView::stepTransparency(float step, std::unique_ptr<ViewTimerSource::Timer>& timer) {
    {
        Lock lock(*this);
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        (void)api_.get_transparency(hOcvr_, &a, &b, &c);
        if (step < 0.0f ? a <= 0.0f : a >= 1.0f) {
            timer.reset();
        } else {
            (void)api_.set_transparency(hOcvr_, a + step, 1.0f, 0.8f);
        }
    }
    repaint();
}

void StitchView::stopFades() {
    timerD_.reset();
    timerU_.reset();
}

void StitchView::resetPTRZ() {
    {
        Lock lock(*this);
        (void)api_.set_default(hOcvr_);
        (void)api_.set_transparency(hOcvr_, 1.0f, 1.0f, 0.8f);
    }
    stopFades();
}

void StitchView::resetAll() {
    {
        Lock lock(*this);
        (void)api_.set_default_all(hOcvr_);
        (void)api_.set_transparency(hOcvr_, 1.0f, 1.0f, 0.8f);
    }
    stopFades();
}

void StitchView::resetZoom() {
    {
        Lock lock(*this);
        (void)api_.set_zoom_default(hOcvr_);
    }
    redraw();
}

void StitchView::setRolling(int speed) {
    fRolling_.store(static_cast<float>(speed) * 0.18f);
    startRolling();
}

void StitchView::startRolling() {
    bool recording = false;
    {
        Lock lock(*this);
        recording = recproc_;
    }
    if (!onRec_.load() && !recording && fRolling_.load() != 0.0f && !timerRolling_) {
        timerRolling_ = timers_.startRepeating(kRollingTick, [this] { rollTimer(); });
    }
}

void StitchView::stopRolling() {
    timerRolling_.reset();
}

void StitchView::rollTimer() {
    bool recording = false;
    {
        Lock lock(*this);
        recording = recproc_;
    }
    if (!onRec_.load() && !recording) {
        (void)setPTRY(fRolling_.load(), 0);
        redraw();
    }
    if (fRolling_.load() == 0.0f) {
        stopRolling();
    }
}

// ---- Drops ----

QStringList StitchView::fileListInDraggingInfo(const QMimeData* mime) {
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

void StitchView::dragEnterEvent(QDragEnterEvent* event) {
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

void StitchView::dragMoveEvent(QDragMoveEvent* event) {
    if (!bDropEnable_) {
        event->ignore();
        return;
    }
    event->accept();
}

void StitchView::dropEvent(QDropEvent* event) {
    const QStringList files =
        bDropEnable_ ? fileListInDraggingInfo(event->mimeData()) : QStringList();
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    platform::Value::Array paths;
    for (const QString& file : files) {
        paths.emplace_back(file.toStdString());
    }
    platform::Dictionary info;
    info.set(kKeyFiles, platform::Value(std::move(paths)));
    platform::NotificationCenter::defaultCenter().post(MSG_MyDropFile, this, info);
}

// ---- Process figures ----

void StitchView::updateStates() {
    const auto fail = [](const char* what) {
        platform::Log::format("%s(): Error in task_info(): %s", "updateStates", what);
    };
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long size = 0;
        unsigned long long resident = 0;
        const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
        std::fclose(statm);
        if (read == 2) {
            lastRss_ = resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        } else {
            fail("unreadable /proc/self/statm");
        }
    } else {
        fail(std::strerror(errno));
    }
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        lastUserTime_ = static_cast<uint64_t>(usage.ru_utime.tv_sec) * 1000u +
                        static_cast<uint64_t>(usage.ru_utime.tv_usec) / 1000u;
    } else {
        fail(std::strerror(errno));
    }
}

}  // namespace viewer
