/*
 * Drives one renderer handle for a Qt widget: callers' frames and settings reach it through the
 * api_ table, and drawing_ handles the painting. Movie frames take the same steps for viewing and
 * export: setColorMatching(), declareInput(), uploadFrame(). Renderer state is changed here under
 * a Lock on renderer_, since an export may call from its own thread, while timer work goes through
 * runOnViewThread(). Input events go to interaction_, path recording and output rendering to
 * export_. The stored currentMode_ feeds both the renderer mapping and the widget's aspect.
 */
#include "viewer/StitchView.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QFocusEvent>
#include <QShowEvent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/Log.h"
#include "stitching/StitchingExpanders.h"
#include "viewer/StillImageConverter.h"

namespace viewer {

namespace {

// Counts x, y, z triples, so a block passed to setRollingShutterGyro() must hold at least 60
// floats.
constexpr int kRollingShutterSamples = 20;

// Registration is process-wide, so the flag lets several views be built while the expanders are
// registered a single time.
void registerExpandersOnce() {
    static std::once_flag once;
    std::call_once(once, [] { stitching::registerStitchingExpanders(); });
}

// The saturation here is a factor, multiplied with the one from setParam() and not sent on its
// own.
struct ColorPreset {
    int tag;
    float red, green, blue, saturation;
};

constexpr ColorPreset kColorPresets[] = {
    {StitchView::kColorUnderwater, 1.45f, 0.94f, 0.8f, 1.0f},
    {StitchView::kColorSepia, 1.25f, 0.94f, 0.73f, 0.04f},
    {StitchView::kColorMonochrome, 1.0f, 1.0f, 1.0f, 0.0f},
};

}  // namespace

// The geometry is set before awakeFromNib(), which reads width() and height() for the first
// display size. An invalid frame leaves the widget's geometry alone but is still stored in
// maxFrame_.
StitchView::StitchView(QWidget* parent, const QRect& frame, const OcvrApi& api,
                       ViewTimerSource& timers)
    : QWidget(parent), api_(api), interaction_(*this, renderer_, drawing_, export_, timers) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    maxFrame_ = frame;
    if (frame.isValid()) {
        setGeometry(frame);
    }
    awakeFromNib();
}

// Timers stop first so that no tick reaches a renderer being closed. The capture is released while
// the handle is still open, and both steps are skipped if there is no handle.
StitchView::~StitchView() {
    interaction_.stopTimers();
    if (renderer() != nullptr) {
        Lock lock(renderer_);
        interaction_.releaseCapture();
        renderer_.close();
    }
}

void StitchView::awakeFromNib() {
    registerExpandersOnce();
    renderer_.createContext([this](platform::GlContext& c) { drawing_.present(c); });
    Lock lock(renderer_);
    // Any value other than 1 makes the first declareInput() or showStill() send set_input,
    // whatever size is stored.
    bitmaptype_ = 3;
    renderer_.open(kInputCount);
    hasCurrentMode_ = false;
    (void)api_.set_aspect_fixed(renderer(), 0.3f);
    (void)api_.set_transparency(renderer(), 1.0f, 1.0f, 0.8f);
    (void)api_.set_mode(renderer(), 11, 1);
    (void)api_.set_viewmode(renderer(), 0);
    (void)api_.reset_crop(renderer());
    (void)api_.set_output(renderer(), 0, 1920, 1080);
    (void)api_.enable_output(renderer(), 0);
    // A widget without a size yet sends nothing here; reshape() supplies the display size at the
    // first real resize.
    if (width() > 0 && height() > 0) {
        (void)api_.set_display(renderer(), width(), height());
    }
    // Key events, the first click and dragged URLs.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

// ---- Layout ----

void StitchView::setFrame(const QRect& frame) {
    // Keeps the full area offered, not the fitted one, so a later mode with another aspect can be
    // fitted into the whole area again.
    maxFrame_ = frame;
    setGeometry(fitFrame());
}

// Returns the largest centred rectangle of the mode's aspect inside maxFrame_. Without a mode, or
// with an aspect value outside 0 to 2, the area is used unchanged.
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
    // Cross-multiplying compares the aspects without dividing by a height that may be zero. For
    // 2:1, an area of 1600 x 600 gives 1600 > 1200, so the width becomes 1200 and x moves by 200;
    // 1000 x 600 gives 1000 < 1200, so the height becomes 500 and y moves by 50.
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
    // A collapsed widget leaves the renderer with its last usable display size.
    if (width() <= 0 || height() <= 0) {
        return;
    }
    Lock lock(renderer_);
    (void)api_.set_display(renderer(), width(), height());
}

void StitchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reshape();
}

// ---- Drawing ----

void StitchView::drawScene() {
    drawing_.drawScene();
}

void StitchView::paintEvent(QPaintEvent*) {
    drawing_.paint();
}

// ---- Frames ----

void StitchView::setColorMatching() {
    // Runs once per frame under the caller's lock. The still flag asks for a reset on each frame;
    // otherwise a pending request is used up by one frame and the following ones pass 0.
    if (bStillColorMatching_) {
        (void)api_.reset_color_matching(renderer(), 1);
    } else if (bResetColorMatching_) {
        (void)api_.reset_color_matching(renderer(), 1);
        bResetColorMatching_ = false;
    } else {
        (void)api_.reset_color_matching(renderer(), 0);
    }
}

void StitchView::resetColorMatching(bool still) {
    Lock lock(renderer_);
    // Only records the request; it takes effect with the next frame that goes through
    // setColorMatching().
    bResetColorMatching_ = true;
    bStillColorMatching_ = still;
}

// A pixel buffer has no planes here, so planes 1 and 2 count as 0 x 0.
void StitchView::declareInput(int width, int height) {
    const int widths[3] = {width, 0, 0};
    const int heights[3] = {height, 0, 0};
    // Skips set_input while the size stays the same. showStill() stores its size in all three
    // planes, so a movie frame after a still is declared again even at equal size: 1920, 1920,
    // 1920 differs from 1920, 0, 0.
    if (bitmaptype_ == 1 && std::equal(widths, widths + 3, prewidth_) &&
        std::equal(heights, heights + 3, preheight_)) {
        return;
    }
    bitmaptype_ = 1;
    std::copy(widths, widths + 3, prewidth_);
    std::copy(heights, heights + 3, preheight_);
    (void)api_.set_input(renderer(), 1, width, height);
}

// Leaves the new frame in the renderer without painting; the caller asks for the update, as
// PlayerFrameFeed does. The input size has to be declared before the upload that relies on it.
void StitchView::SetPixelFrameTimeNo(const platform::PixelBufferRef& buffer,
                                     platform::media::MediaTime frameTime, int no) {
    if (!buffer) {
        return;
    }
    Lock lock(renderer_);
    if (export_.getProc()) {
        // While a path is recorded the rotation advances once per recorded frame.
        (void)interaction_.setPTRY(interaction_.rollingSpeed(), 0);
        export_.recordFrame(frameTime, pathViewState());
    }
    setColorMatching();
    declareInput(buffer->width(), buffer->height());
    uploadFrame(buffer, no);
    drawing_.setHasImage(true);
}

// Under the lock: the frame's bytes are locked only while the renderer copies them.
void StitchView::uploadFrame(const platform::PixelBufferRef& buffer, int no) {
    platform::PixelBuffer::ScopedLock pixels(buffer);
    if (buffer->isPlanar()) {
        (void)api_.set_frame_planar(renderer(), no, buffer.get());
    } else {
        (void)api_.set_frame(renderer(), no, buffer.get());
    }
}

void StitchView::declareInputSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    Lock lock(renderer_);
    declareInput(width, height);
}

void StitchView::SetImage(const QImage& image) {
    Lock lock(renderer_);
    (void)api_.reset_color_matching(renderer(), 1);
    // Moving jpegbuff_ out makes the converter its sole holder, which is what allows reuse. A
    // refused picture leaves jpegbuff_ empty, and the next accepted one gets a new buffer.
    platform::PixelBufferRef bgra = StillImageConverter::toBgra(image, std::move(jpegbuff_));
    showStill(std::move(bgra));
}

void StitchView::SetImage(const platform::PixelBufferRef& image) {
    Lock lock(renderer_);
    (void)api_.reset_color_matching(renderer(), 1);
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
        (void)api_.set_input(renderer(), 1, bgra->width(), bgra->height());
    }
    // Kept as a member so the next still of the same size can be written into this buffer.
    jpegbuff_ = std::move(bgra);
    uploadFrame(jpegbuff_, 0);
    drawing_.setHasImage(true);
}

void StitchView::viewClear() {
    Lock lock(renderer_);
    // Clears just the flag: the renderer keeps its frame, and no repaint is requested here.
    drawing_.setHasImage(false);
}

// ---- Mode records ----

void StitchView::setMode(const UnfoldData& record) {
    {
        Lock lock(renderer_);
        currentMode_ = record;
        hasCurrentMode_ = true;
        // A path recorded in this record's view holds the wheel.
        interaction_.setPathHoldsWheel(record.unfold == 12);
        UnfoldModeMapping(api_, renderer()).apply(record, state_);
    }
    // Has to follow the storing of currentMode_, because fitFrame() takes the aspect from it.
    // maxFrame_ itself is unchanged; only the fitted geometry moves.
    setFrame(maxFrame_);
    redraw();
}

// Switching on puts the renderer in mode 5 without touching currentMode_, which is what makes the
// return possible. Switching off with draw false, or before any setMode(), clears the flag but
// leaves the renderer's mode as it is.
void StitchView::setAdjustModeWithDraw(bool on, bool draw) {
    if (on) {
        {
            Lock lock(renderer_);
            state_.calibSingleGlobal = true;
            (void)api_.set_mode(renderer(), 5, 1);
            (void)api_.set_output(renderer(), 0, 1440, 1080);
        }
        setFrame(maxFrame_);
        redraw();
        return;
    }
    // Cleared before setMode(), since the mapping there is given state_.
    state_.calibSingleGlobal = false;
    if (draw && hasCurrentMode_) {
        setMode(currentMode_);
    }
}

// ---- Colour, effect and calibration ----

void StitchView::setBGColor(const QColor& color) {
    drawing_.setBGColor(color);
}

void StitchView::setColorRGB(int tag, float r, float g, float b) {
    // Starts neutral, so a tag that is neither custom nor in the table resets the colours. The r,
    // g and b arguments count only for kColorCustom.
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
        Lock lock(renderer_);
        (void)api_.set_color(renderer(), preset.red, preset.green, preset.blue);
        (void)api_.set_saturation(renderer(), effectSaturation_ * preset.saturation);
        // Stored so that setParam() can rebuild the product. Sepia's 0.04 with an effect
        // saturation of 1.5 sends 0.06; a later setParam() with 0.5 sends 0.02, and the sepia look
        // survives.
        colorSaturation_ = preset.saturation;
    }
    redraw();
}

void StitchView::setParam(const _adset_param& param) {
    {
        Lock lock(renderer_);
        (void)api_.set_filter(renderer(), param.sharpnessFlag ? param.sharpnessLevel : 0);
        (void)api_.set_contrast(renderer(), param.contrast);
        (void)api_.set_brightness(renderer(), param.brightness);
        (void)api_.set_saturation(renderer(), colorSaturation_ * param.saturation);
        (void)api_.set_blending(renderer(), param.blendingFlag);
        // An absent position leaves the renderer's current stitching offset in place.
        if (param.stitchPositionDeg) {
            (void)api_.set_stitching_offset(renderer(), *param.stitchPositionDeg);
        }
        effectSaturation_ = param.saturation;
    }
    redraw();
}

void StitchView::setLittlePlanet(bool on) {
    {
        Lock lock(renderer_);
        (void)api_.set_effectmode(renderer(), on ? 1 : 0);
    }
    redraw();
}

void StitchView::setCalibEnable(bool on) {
    {
        Lock lock(renderer_);
        (void)api_.set_blend_ext(renderer(), on ? 1 : 0);
    }
    redraw();
}

void StitchView::setCalib(const _calibset_param& param) {
    {
        // One lock spans the four calls, so no other holder of it can see a lens with only part of
        // its new calibration.
        Lock lock(renderer_);
        (void)api_.set_pan(renderer(), param.lens, param.panDeg);
        (void)api_.set_tilt(renderer(), param.lens, param.tiltDeg);
        (void)api_.set_roll(renderer(), param.lens, param.rollDeg);
        (void)api_.set_zoom(renderer(), param.lens, param.distance);
    }
    redraw();
}

// Sends the six rationals as floats, for example 15/10 as 1.5. A null axis sends the neutral set,
// zeros with radius 1, which also replaces an earlier calibration.
void StitchView::setOpticalAxis(const _OpticalAxis_t* axis) {
    ocvr_factory_calib_t calib{0, 0, 0, 0, 0, 1};
    if (axis != nullptr) {
        const media::dv_rational values[6] = {axis->Yaw, axis->Roll, axis->Pitch,
                                              axis->X,   axis->Y,    axis->Radius};
        // All or nothing: one zero denominator or a zero radius numerator discards the whole
        // record, so there is no division by zero and no mix of real and neutral values.
        bool usable = axis->Radius.nume != 0;
        for (const media::dv_rational& v : values) {
            usable = usable && v.deno != 0;
        }
        if (usable) {
            // Must list the targets in the same order as values, since the loop pairs them by
            // index.
            float* out[6] = {&calib.yaw, &calib.roll, &calib.pitch,
                             &calib.x,   &calib.y,    &calib.radius};
            for (int i = 0; i < 6; ++i) {
                *out[i] = static_cast<float>(values[i].nume) / static_cast<float>(values[i].deno);
            }
        }
    }
    Lock lock(renderer_);
    (void)api_.set_factory_calib(renderer(), &calib);
}

// Turns both lenses by half a turn relative to the roll the renderer holds now. A roll of 2
// becomes 182 with reverse set, and 182 goes back to 2 with reverse 0 and init false. With reverse
// 0 and init true there is no turn to undo, so the roll is written back unchanged.
void StitchView::setReverseInit(int reverse, bool init) {
    {
        Lock lock(renderer_);
        iReverse_ = reverse;
        for (int lens = 0; lens < 2; ++lens) {
            float rollDeg = 0.0f;
            (void)api_.get_roll(renderer(), &rollDeg, lens);
            if (reverse != 0) {
                rollDeg += 180.0f;
            } else if (!init) {
                rollDeg -= 180.0f;
            }
            (void)api_.set_roll(renderer(), lens, rollDeg);
        }
    }
    redraw();
}

// Sets a renderer mode directly, past currentMode_, so the widget keeps the aspect of the last
// setMode() record. The direction and cameraType arguments matter only when expander is 1.
void StitchView::switchViewDirectionCameratype(int expander, int direction, int cameraType) {
    Lock lock(renderer_);
    // Declared after the lock, so the context scope ends before the lock is released. Without a
    // context the calls still run.
    std::unique_ptr<platform::GlContext::Scope> current;
    if (platform::GlContext* context = renderer_.context()) {
        current = std::make_unique<platform::GlContext::Scope>(*context);
    }
    if (expander == 1) {
        (void)api_.set_camera_type(renderer(), cameraType);
        (void)api_.set_mode(renderer(), direction != 0 ? 17 : 19, 1);
        (void)api_.set_viewmode(renderer(), 0);
    } else if (expander == 0) {
        (void)api_.set_mode(renderer(), 16, 1);
    } else {
        (void)api_.set_mode(renderer(), 21, 1);
    }
    (void)api_.reset_crop(renderer());
}

void StitchView::setStabilizerQuaternionAndShift(const float* quaternion, const float* shift) {
    // The default is no rotation and no shift. It is sent unless both pointers are given, so one
    // null pointer drops the other's values too; otherwise four and three floats are read.
    ocvr_stabilize_data_t data{1, 0, 0, 0, 0, 0, 0};
    if (quaternion != nullptr && shift != nullptr) {
        data = {quaternion[0], quaternion[1], quaternion[2], quaternion[3],
                shift[0],      shift[1],      shift[2]};
    }
    Lock lock(renderer_);
    (void)api_.set_stabilize_data(renderer(), &data);
}

// Takes ownership of the block and frees it on return, after copying. Triple 2, for example, comes
// from floats 6 to 8. A null block sends zeros, which clears earlier samples.
void StitchView::setRollingShutterGyro(std::unique_ptr<float[]> block) {
    Lock lock(renderer_);
    if (!rollingShutterGyro_) {
        // Allocated once and held by the view, so the address given to the renderer stays valid
        // after this call.
        rollingShutterGyro_ = std::make_unique<ocvr_vector3[]>(kRollingShutterSamples);
    }
    for (int i = 0; i < kRollingShutterSamples; ++i) {
        rollingShutterGyro_[i] =
            block ? ocvr_vector3{block[3 * i], block[3 * i + 1], block[3 * i + 2]}
                  : ocvr_vector3{0, 0, 0};
    }
    (void)api_.set_rolling_shutter_data(renderer(), rollingShutterGyro_.get());
}

// ---- View angles ----

int StitchView::getViewMode() {
    return renderer_.mode();
}

void StitchView::getViewAngleYZoom(float* angleX, float* angleY, float* zoom) {
    Lock lock(renderer_);
    (void)api_.get_view_angle(renderer(), angleX, angleY);
    (void)api_.get_view(renderer(), nullptr, nullptr, zoom);
}

void StitchView::getViewAngleY(float* angleX, float* angleY) {
    Lock lock(renderer_);
    (void)api_.get_view_angle(renderer(), angleX, angleY);
}

void StitchView::setViewAngleYZoom(float angleX, float angleY, float zoom) {
    Lock lock(renderer_);
    (void)api_.set_view_angle(renderer(), angleX, angleY, zoom);
}

void StitchView::setZoomAngle(float zoom) {
    Lock lock(renderer_);
    ocvr_parameter_all_t record{};
    // Reads the whole record, changes the zoom and writes it back, so the other parameters keep
    // their values. A result of 0 counts as failure here, and then nothing is written.
    if (api_.get_param_all(renderer(), &record) != 0) {
        record.zoom = zoom;
        (void)api_.set_param_all(renderer(), &record);
    }
}

// ---- Export rendering and the view path ----

void StitchView::setRecModeDir(bool on, int, int) {
    // Record mode switches at once on the calling thread; only the rolling timer waits for the
    // view's thread.
    export_.setRecModeDir(on);
    // The export may switch record mode from its own thread; the timer lives on the view's.
    runOnViewThread([this, on] {
        if (on) {
            interaction_.stopRolling();
        } else {
            interaction_.startRolling();
        }
    });
}

uint8_t* StitchView::SetPixelBuff2WidthHeight(const platform::PixelBufferRef& buff1,
                                              const platform::PixelBufferRef& buff2, int width,
                                              int height) {
    Lock lock(renderer_);
    return renderForOutput(buff1, buff2, width, height, true, nullptr);
}

uint8_t* StitchView::SetPixelBuff2WidthHeightPrev(const platform::PixelBufferRef& buff1,
                                                  const platform::PixelBufferRef& buff2, int width,
                                                  int height, bool preview) {
    Lock lock(renderer_);
    return renderForOutput(buff1, buff2, width, height, preview, nullptr);
}

bool StitchView::SetPixelBuff2WidthHeightInto(const platform::PixelBufferRef& buff1,
                                              const platform::PixelBufferRef& buff2, int width,
                                              int height, uint8_t* target) {
    if (target == nullptr) {
        return false;
    }
    Lock lock(renderer_);
    return renderForOutput(buff1, buff2, width, height, true, target) != nullptr;
}

// Runs under the caller's lock. Null means either that passesForm() gave no frame, that nothing is
// being recorded, or that renderOutput() itself returned null. The first buffer goes to slot 0 and
// the second to slot 1; only the first passes through passesForm().
uint8_t* StitchView::renderForOutput(const platform::PixelBufferRef& buff1,
                                     const platform::PixelBufferRef& buff2, int width, int height,
                                     bool preview, uint8_t* target) {
    setColorMatching();
    // The pair declares its own size: the view may never have shown a frame of it.
    if (const platform::PixelBufferRef& sized = buff1 ? buff1 : buff2) {
        declareInput(sized->width(), sized->height());
    }
    if (buff1) {
        const platform::PixelBufferRef frame = export_.passesForm(buff1);
        if (!frame) {
            return nullptr;
        }
        uploadFrame(frame, 0);
    }
    if (buff2) {
        uploadFrame(buff2, 1);
    }
    // Outside recording the uploaded pair simply becomes the view's picture, and the null result
    // says that no output was made.
    if (!export_.recording()) {
        drawing_.setHasImage(true);
        return nullptr;
    }
    return export_.renderOutput(width, height, preview, target);
}

bool StitchView::SetPixelBuffPlanarWidthHeightInto(const platform::PixelBufferRef& frame, int width,
                                                   int height,
                                                   const platform::PixelBufferRef& target) {
    if (!frame || !frame->isPlanar() || !target || width <= 0 || height <= 0) {
        return false;
    }
    Lock lock(renderer_);
    // Checked before any upload, so unlike renderForOutput() a call outside recording leaves the
    // view's picture alone.
    if (!export_.recording()) {
        return false;
    }
    setColorMatching();
    declareInput(frame->width(), frame->height());
    uploadFrame(frame, 0);
    return export_.renderPlanarOutput(width, height, target);
}

bool StitchView::exportsPlanar() const {
    Lock lock(renderer_);
    return export_.rendersPlanar(state_.effectMode);
}

StitchViewExport::ViewState StitchView::pathViewState() const {
    // Only unfold values 1 and 2 are passed on; others, such as 12, and a view without a mode give
    // 0.
    const int tag = hasCurrentMode_ ? currentMode_.unfold : 0;
    return {state_.effectMode, tag == 1 || tag == 2 ? tag : 0, stabilizer_.load()};
}

void StitchView::setProc(bool on) {
    Lock lock(renderer_);
    export_.setProc(on);
    if (on) {
        // The timer must stop because SetPixelFrameTimeNo() now advances the rotation itself; with
        // both running it would turn too fast. Switching off does not restart the timer here.
        runOnViewThread([this] { interaction_.stopRolling(); });
    }
}

bool StitchView::getProc() const {
    return export_.getProc();
}

void StitchView::resetProc() {
    export_.resetProc();
}

bool StitchView::execRecParam(platform::media::MediaTime time) {
    return export_.execRecParam(time, stabilizer_.load());
}

size_t StitchView::recordedPathLength() const {
    return export_.recordedPathLength();
}

// ---- Interaction ----

void StitchView::runOnViewThread(std::function<void()> step) {
    viewTasks_.run(std::move(step));
}

void StitchView::mousePressEvent(QMouseEvent* event) {
    if (!interaction_.mouseDown(event, 1)) {
        QWidget::mousePressEvent(event);
    }
}

void StitchView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!interaction_.mouseDown(event, 2)) {
        // Calls the base press handler directly. QWidget's own double-click handler would call the
        // virtual mousePressEvent() and so offer the event to interaction_ again as a single
        // click.
        QWidget::mousePressEvent(event);
    }
}

void StitchView::mouseMoveEvent(QMouseEvent* event) {
    interaction_.mouseMove(event);
}

void StitchView::mouseReleaseEvent(QMouseEvent* event) {
    if (!interaction_.mouseUp(event)) {
        QWidget::mouseReleaseEvent(event);
    }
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
    interaction_.wheel(event);
}

void StitchView::keyPressEvent(QKeyEvent* event) {
    interaction_.directionKey(event, true);
}

void StitchView::keyReleaseEvent(QKeyEvent* event) {
    interaction_.directionKey(event, false);
}

void StitchView::focusOutEvent(QFocusEvent* event) {
    // Once focus is gone the key release goes to another widget, so a key still held would
    // otherwise keep moving the view.
    interaction_.releaseHeldKeys();
    QWidget::focusOutEvent(event);
}

void StitchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // must not take focus from another widget.
    if (!event->spontaneous()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void StitchView::changeEvent(QEvent* event) {
    // Covers the window losing activation, after which key releases may not arrive here either.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        interaction_.releaseHeldKeys();
    }
    QWidget::changeEvent(event);
}

void StitchView::dragEnterEvent(QDragEnterEvent* event) {
    interaction_.dragEnter(event);
}

void StitchView::dragMoveEvent(QDragMoveEvent* event) {
    interaction_.dragMove(event);
}

void StitchView::dropEvent(QDropEvent* event) {
    interaction_.drop(event);
}

// From here to rollTimer() the calls pass straight to interaction_, and no lock is taken on this
// side.
void StitchView::onBtnDirectionKeyOn(int keyCode, bool down) {
    interaction_.onBtnDirectionKeyOn(keyCode, down);
}

void StitchView::setPTR(int bits) {
    interaction_.setPTR(bits);
}

void StitchView::setPTRMode(int bits, int expandMode) {
    interaction_.setPTRMode(bits, expandMode);
}

int StitchView::setPTRY(float x, int y) {
    return interaction_.setPTRY(x, y);
}

void StitchView::setZoom(float step) {
    interaction_.setZoom(step);
}

void StitchView::scrollWheel(float deltaX, float deltaY) {
    interaction_.scrollWheel(deltaX, deltaY);
}

void StitchView::resetPTRZ() {
    interaction_.resetPTRZ();
}

void StitchView::resetAll() {
    interaction_.resetAll();
}

void StitchView::resetZoom() {
    interaction_.resetZoom();
}

void StitchView::setRolling(int speed) {
    interaction_.setRolling(speed);
}

void StitchView::startRolling() {
    interaction_.startRolling();
}

void StitchView::stopRolling() {
    interaction_.stopRolling();
}

void StitchView::rollTimer() {
    interaction_.rollTimer();
}

QStringList StitchView::fileListInDraggingInfo(const QMimeData* mime) {
    return StitchViewInteraction::fileListInDraggingInfo(mime);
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
            // The second statm field counts pages: 2560 pages of 4096 bytes give 10485760 bytes.
            lastRss_ = resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        } else {
            fail("unreadable /proc/self/statm");
        }
    } else {
        fail(std::strerror(errno));
    }
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // User time only, in whole milliseconds: 2 s and 345678 us give 2345.
        lastUserTime_ = static_cast<uint64_t>(usage.ru_utime.tv_sec) * 1000u +
                        static_cast<uint64_t>(usage.ru_utime.tv_usec) / 1000u;
    } else {
        fail(std::strerror(errno));
    }
}

}  // namespace viewer
