/*
 * Builds the preview pane and keeps its widgets, the 360 view, the overlay and the player in
 * agreement. Button clicks, from the pane or handed on by the overlay, end in the same onBtn
 * methods, which write to the player and the view or ask the delegate. Player notifications come
 * in the other direction: an opened source sets the controls up through initExpander, and frame
 * times pass through coalesced tasks to the timeline. The player pointer is shared between threads
 * under a mutex. Full screen takes two steps, setFullscreen for the state and changeLayout for the
 * geometry.
 */
#include "workspace/StitchPreviewWindow.h"

#include <QTimer>

#include <initializer_list>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/MySystemUtil.h"
#include "kit/ShellNotifications.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "viewer/StitchView.h"
#include "viewer/StitchViewParams.h"
#include "viewer/StitchView_PlayerWrapper.h"
#include "workspace/WorkspaceNotifications.h"

namespace workspace {

namespace {

// Indexes into tableDataStitchPreview, so the numbers must follow the order of that table.
// kRowEnlarged has no control of its own: it supplies the second image of the enlarge button.
enum Row {
    kRowBackground = 0,
    kRowTitle = 1,
    kRowFrontBack = 2,
    kRowTxtFrontBack = 3,
    kRowUpDown = 4,
    kRowTxtUpDown = 5,
    kRowReverse = 6,
    kRowTxtReverse = 7,
    kRowCalib = 8,
    kRowReset = 9,
    kRowPicture = 10,
    kRowPlay = 11,
    kRowPause = 12,
    kRowSlider = 13,
    kRowCurrent = 14,
    kRowDuration = 15,
    kRowLittle = 16,
    kRowEffect = 17,
    kRowOutput = 18,
    kRowEnlarge = 19,
    kRowEnlarged = 20,
};

constexpr double kTitleSize = 12.0;

StitchPreviewControls::Style paneStyle() {
    StitchPreviewControls::Style s;
    s.table = tableDataStitchPreview;
    // The list is positional and names the controls in the same order as the overlay's style does.
    // The numbers differ between the two tables (front/back is row 2 here and row 1 there), so a
    // row list cannot be shared.
    s.rows = {kRowFrontBack,  kRowTxtFrontBack, kRowUpDown,   kRowTxtUpDown, kRowReverse,
              kRowTxtReverse, kRowCalib,        kRowReset,    kRowPlay,      kRowPause,
              kRowSlider,     kRowCurrent,      kRowDuration, kRowLittle,    kRowEffect,
              kRowOutput,     kRowEnlarge};
    s.buttonText = Qt::white;
    s.timeText = QColor(150, 150, 150);
    s.outlined = false;
    return s;
}

float floatOf(const platform::Notification& n, std::string_view key) {
    return static_cast<float>(n.userInfo.get(std::string(key)).toDouble(0));
}

QString localized(const char* key) {
    return kit::KitStrings::localized(QString::fromLatin1(key));
}

}  // namespace

StitchPreviewWindow* StitchPreviewWindow::create(QWidget* parent) {
    return new StitchPreviewWindow(parent);
}

// The overlay is created as a child of view_stitch, so view_stitch has to be initialized before
// it; the member order in the class ensures that.
StitchPreviewWindow::StitchPreviewWindow(QWidget* parent, const viewer::OcvrApi& api)
    : kit::MyViewController(parent),
      view_bg(new kit::MyCustomView(this)),
      txt_title(new kit::MyTextView(this)),
      view_stitch(new viewer::StitchView(this, QRect(), api)),
      controls(this, paneStyle()),
      osd(StitchPreviewWindowOSD::create(view_stitch)),
      displayUpdate_([this] { timeline().showCurrent(displayTime_.load()); }),
      exportUpdate_([this] { showExportedFrame(); }) {
    setObjectName("StitchPreviewWindow");
    // The first callback asks for the coalesced label and view update. The second posts a repaint
    // to the view's own thread; with the view as context object, Qt drops the call if the view is
    // deleted before it runs.
    export_ = std::make_shared<StitchPreviewExport>(
        view_stitch, [this] { exportUpdate_.request(); },
        [view = QPointer<viewer::StitchView>(view_stitch)] {
            QTimer::singleShot(0, view, [view] { view->update(); });
        });
    const kit::MyLayoutItem& bg = tableDataStitchPreview[kRowBackground];
    // The size must be set before awakeFromNib, whose changeLayout computes the frames from
    // size().
    resize(bg.width, bg.height);
    awakeFromNib();
}

StitchPreviewWindow::~StitchPreviewWindow() {
    // An export call still running finishes before the view goes; later ones find nothing.
    export_->detach();
}

// Returns a copy taken under the lock. The caller's shared_ptr keeps that player alive even if
// setPlayer replaces it meanwhile, so a method should call this once and work on the result.
std::shared_ptr<media::MyAVPlayer> StitchPreviewWindow::playerNow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return player;
}

StitchPreviewTimeline StitchPreviewWindow::timeline() const {
    return {controls.sld_stitch, controls.txt_current, controls.txt_duration};
}

// Accepts null: the pane and the overlay then hold no player, and the delegate and view binding
// are skipped.
void StitchPreviewWindow::setPlayer(std::shared_ptr<media::MyAVPlayer> p) {
    {
        // The lock covers the assignment alone. The calls below run without it, so one that leads
        // back into playerNow does not block on the mutex, which is not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        player = p;
    }
    if (p) {
        p->setDelegate(export_);
        viewer::StitchView_PlayerWrapper::sharedStitchView_PlayerWrapper().setIDPlayerView(
            this, p, view_stitch);
    }
    osd->setPlayer(std::move(p));
}

// One-time setup: observers first, then looks, delegates and button wiring, then a first layout.
// The controls stay disabled until updateOpen reports a source.
void StitchPreviewWindow::awakeFromNib() {
    auto& center = platform::NotificationCenter::defaultCenter();
    tokens_ = observePreviewPlayer(
        this, {[this](int slot) { updateOpen(slot); }, [this] { updateInfo(); },
               [this](double seconds) { updateDisplay(seconds); },
               [this](int slot, double current) { playEnd(slot, current); }});
    tokens_.push_back(
        center.addObserver(MSG_MyCalibStart, nullptr, [this](const platform::Notification&) {
            kit::runOnMainThread(this, [](StitchPreviewWindow* self) { self->startCalib(); });
        }));
    tokens_.push_back(
        center.addObserver(MSG_MyCalibEnd, nullptr, [this](const platform::Notification&) {
            kit::runOnMainThread(this, [](StitchPreviewWindow* self) { self->endCalib(); });
        }));
    // This handler is not carried to the main thread here, because changedCalib first reads the
    // notification's values on the posting thread and then makes the hop itself.
    tokens_.push_back(center.addObserver(
        MSG_MyCalibChanged, nullptr, [this](const platform::Notification& n) { changedCalib(n); }));

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    view_bg->setBGColor(Qt::black);
    view_bg->lower();
    txt_title->setMyTextViewFontFontsizeColor(localized("STR_Preview_Window"), fonts.getFontBold(),
                                              kTitleSize, Qt::white);
    txt_title->setAlim(1);
    view_stitch->setBGColor(QColor::fromRgbF(0.25, 0.25, 0.25));
    view_stitch->setDropEnable(true);
    // Over the pane's own controls: in full screen the picture and its overlay cover them.
    view_stitch->raise();
    osd->setDelegate(this);
    controls.sld_stitch->setDelegate(this);
    connectActions();
    setButtonEnabled(false);
    setMinSize(QSizeF(tableDataStitchPreview[kRowBackground].width,
                      tableDataStitchPreview[kRowBackground].height));
    changeLayout();
    // The view stays hidden until initExpander has a player and has set the projection to draw
    // with.
    view_stitch->hide();
    controls.sld_stitch->show();
    isPlay = false;
    playing_.store(false);
    bEnlarge = false;
    bFullScreen = false;
}

// Pairs each button with its action. An icon and its text label share one action, which tells them
// apart by the sender it is given.
void StitchPreviewWindow::connectActions() {
    StitchPreviewControls& c = controls;
    const struct {
        kit::SkinnedButtonBase* button;
        void (StitchPreviewWindow::*action)(QObject*);
    } wiring[] = {
        {c.btn_frontback, &StitchPreviewWindow::onBtnDirection},
        {c.txt_frontback, &StitchPreviewWindow::onBtnDirection},
        {c.btn_updown, &StitchPreviewWindow::onBtnDirection},
        {c.txt_updown, &StitchPreviewWindow::onBtnDirection},
        {c.btn_reverse, &StitchPreviewWindow::onBtnReverse},
        {c.txt_reverse, &StitchPreviewWindow::onBtnReverse},
        {c.btn_little, &StitchPreviewWindow::onBtnLittlePlanet},
        {c.btn_calib, &StitchPreviewWindow::onBtnCalibration},
        {c.btn_effect, &StitchPreviewWindow::onBtnEffect},
        {c.btn_output, &StitchPreviewWindow::onBtnOutput},
        {c.btn_reset, &StitchPreviewWindow::onBtnReset},
        {c.btn_play, &StitchPreviewWindow::onBtnPlay},
        {c.btn_enlarge, &StitchPreviewWindow::onBtnFullScreen},
    };
    for (const auto& w : wiring) {
        kit::SkinnedButtonBase* button = w.button;
        // Button and action are captured by value, because the wiring table is a local that is
        // gone when the first click arrives.
        connect(button, &QAbstractButton::clicked, this,
                [this, button, action = w.action] { (this->*action)(button); });
    }
}

bool StitchPreviewWindow::panoramaInSlot0() const {
    const auto p = playerNow();
    return p && p->getUnfoldMode(0) == media::MyAVPlayer::kStitchedPanoramaUnfold;
}

void StitchPreviewWindow::calcOffset(double* top, double* bottom, double* left, double* right) {
    const StitchPreviewMargins m = stitchPreviewMargins();
    *top = m.top;
    *bottom = m.bottom;
    *left = m.left;
    *right = m.right;
}

// Computes the frames from the current size, the full-screen state and whether slot 0 holds a
// panorama, so it has to run again when one of these changes. Full-screen frames also need the
// system version check to pass; otherwise the normal layout is used and the overlay is hidden,
// even with bFullScreen set.
void StitchPreviewWindow::changeLayout() {
    const bool full = bFullScreen && kit::MySystemUtil::getVersionOver10_10();
    const StitchPreviewFrames f = stitchPreviewFrames(QSizeF(size()), full, panoramaInSlot0());
    view_bg->setFrame(f.background);
    // The view is placed before the overlay, which takes its size from the view. As the view's
    // child, the overlay starts at (0, 0).
    view_stitch->setFrame(kit::MyLayout::toWidgetRect(f.view));
    if (full) {
        osd->show();
        osd->setGeometry(QRect(QPoint(0, 0), view_stitch->size()));
        osd->changeLayout();
    } else {
        osd->setHidden(true);
    }
    txt_title->setFrame(f.title);
    controls.place(f.controls);
    update();
}

// Switches the state and the overlay's visibility but moves nothing; changeLayout reads
// bFullScreen and does the placing. Turning it on also makes the overlay reload its controls from
// the player.
void StitchPreviewWindow::setFullscreen(bool on) {
    bFullScreen = on;
    osd->setFullscreen(on);
    osd->setAlphaValue(on ? 1.0 : 0.0);
    osd->setHidden(!on);
    controls.btn_little->setVisible(!on);
}

void StitchPreviewWindow::stopPlay() {
    // onBtnPlay is a toggle, so without this test stopping an idle pane would start playback.
    if (isPlay) {
        onBtnPlay(controls.btn_play);
    }
}

void StitchPreviewWindow::displaySlider(bool movie) {
    controls.displaySlider(movie, panoramaInSlot0());
}

// Copies the stored calibration of lenses 0 and 1 from the player to the view. Changes made while
// calibrating take the other way in, through changedCalib.
void StitchPreviewWindow::setCalib() {
    const auto p = playerNow();
    if (!p) {
        return;
    }
    for (int lens = 0; lens < 2; ++lens) {
        viewer::_calibset_param param;
        param.lens = lens;
        param.panDeg = static_cast<float>(p->getPan(lens));
        param.tiltDeg = static_cast<float>(p->getTilt(lens));
        param.rollDeg = static_cast<float>(p->getRoll(lens));
        // The player returns the distance as a time value; its seconds() is the plain number the
        // view takes.
        param.distance = static_cast<float>(p->getDistance(lens).seconds());
        view_stitch->setCalib(param);
    }
}

// Puts the view's color gains at 1, 1, 1, which leave the picture unchanged, and gives the player
// the same normal setting so that the two agree.
void StitchPreviewWindow::initColor() {
    view_stitch->setColorRGB(viewer::StitchView::kColorNormal, 1, 1, 1);
    if (const auto p = playerNow()) {
        p->setWBSetting(viewer::StitchView::kColorNormal);
        p->setEffectParameter(1);
    }
}

void StitchPreviewWindow::switchView(media::MyAVPlayer& p, int expander) {
    view_stitch->switchViewDirectionCameratype(expander, static_cast<int>(p.getOutputDirection()),
                                               p.getCameraType(0));
}

// Brings controls, title, calibration and projection in line with what the player has open. It
// runs for each opened slot, so it must stand being repeated for the same sources. Without a
// player it stops after showing the controls.
void StitchPreviewWindow::initExpander() {
    StitchPreviewControls& c = controls;
    c.showStitchControls();
    const auto p = playerNow();
    if (!p) {
        return;
    }
    // Two lens sources use the projection stored in the player; a stitched panorama replaces it
    // with its own mode below.
    int projection = static_cast<int>(p->getOutputExpander());
    if (p->getUnfoldMode(0) == media::MyAVPlayer::kStitchedPanoramaUnfold) {
        txt_title->setMyTextViewText(QString());
        c.configurePanorama();
        projection = media::MyAVPlayer::kStitchedPanoramaUnfold;
    } else {
        txt_title->setMyTextViewText(localized("STR_Preview_Window"));
        c.configureTwoLenses(p->getOutputDirection() == 0, p->getReverse());
        if (bEnlarge) {
            // onBtnEnlarge flips bEnlarge, so calling it while the flag is set clears the flag and
            // brings the first image back.
            onBtnEnlarge(c.btn_enlarge);
        }
        setCalib();
        // Fresh sources start at the start, with the whole timeline; a later report of the same
        // sources (each slot reports again, and the export opens its own readers) must not
        // undo the position and the trim range the user has set since.
        std::pair<std::string, std::string> sources{p->getFileURL(0), p->getFileURL(1)};
        // A project with a file name skips this block and keeps the trims it already has. For
        // fresh sources of 10 s the trims become 0 and 10; if the user narrows them to 2 and 8,
        // the next report with the same two URLs finds startedSources_ equal and leaves 2 and 8
        // alone.
        if (p->getProjectFileName().empty() && sources != startedSources_) {
            startedSources_ = std::move(sources);
            (void)p->setCurrentTime(0, 0.0);
            (void)p->setCurrentTime(1, 0.0);
            p->setTrimingStart(0.0);
            p->setTrimingEnd(p->getTotalDuration());
        }
    }
    const bool little = p->getLittlePlanet();
    c.btn_little->setBgState(little ? 1 : 0);
    view_stitch->setLittlePlanet(little);
    switchView(*p, projection);
    view_stitch->show();
    view_stitch->update();
}

// Works as a pair of radio buttons: front/back stores direction 0, up/down stores 1. The sender is
// compared with this pane's own widgets, so callers must pass one of those. The view is switched
// at once, because its projection setup takes the direction too.
void StitchPreviewWindow::onBtnDirection(QObject* sender) {
    StitchPreviewControls& c = controls;
    c.btn_frontback->setBgState(0);
    c.btn_updown->setBgState(0);
    uint32_t direction = 0;
    if (sender == c.btn_frontback || sender == c.txt_frontback) {
        c.btn_frontback->setBgState(1);
    } else if (sender == c.btn_updown || sender == c.txt_updown) {
        direction = 1;
        c.btn_updown->setBgState(1);
    } else {
        return;
    }
    const auto p = playerNow();
    if (!p) {
        return;
    }
    p->setOutputDirection(direction);
    switchView(*p, static_cast<int>(p->getOutputExpander()));
    view_stitch->update();
}

// A click on the button arrives with its state already flipped, while a click on the label has to
// flip it here. The view is told even when there is no player.
void StitchPreviewWindow::onBtnReverse(QObject* sender) {
    int state = controls.btn_reverse->getBgState();
    if (sender == controls.txt_reverse) {
        state = state == 1 ? 0 : 1;
        controls.btn_reverse->setBgState(state);
    }
    if (const auto p = playerNow()) {
        p->setReverse(state != 0);
    }
    view_stitch->setReverseInit(state, false);
}

void StitchPreviewWindow::onBtnLittlePlanet(QObject*) {
    // The button's state is taken as the wanted value, so a caller other than the button itself
    // must set that state first.
    const bool on = controls.btn_little->getBgState() == 1;
    if (const auto p = playerNow()) {
        p->setLittlePlanet(on);
    }
    view_stitch->setLittlePlanet(on);
}

void StitchPreviewWindow::onBtnCalibration(QObject* sender) {
    if (auto* d = delegate()) {
        d->StitchPreviewWindowOnBtnCalib(this, sender);
    }
}

void StitchPreviewWindow::onBtnEffect(QObject* sender) {
    if (auto* d = delegate()) {
        d->StitchPreviewWindowOnBtnEffect(this, sender);
    }
}

void StitchPreviewWindow::onBtnOutput(QObject* sender) {
    if (auto* d = delegate()) {
        d->StitchPreviewWindowOnBtnOutput(this, sender);
    }
}

void StitchPreviewWindow::onBtnReset(QObject*) {
    view_stitch->resetPTRZ();
    view_stitch->update();
}

// Toggles playback of a stitched panorama. isPlay is the main thread's state and playing_ its copy
// for the player's threads; the two must change together.
void StitchPreviewWindow::onBtnPlay(QObject*) {
    const auto p = playerNow();
    if (!p || p->getUnfoldMode(0) != media::MyAVPlayer::kStitchedPanoramaUnfold) {
        return;  // a two-lens preview shows the frame at the slider's position
    }
    if (isPlay) {
        isPlay = false;
        // Cleared before the rate goes to 0, so frame times that still arrive are dropped by
        // updateDisplay.
        playing_.store(false);
        controls.showPlaying(false);
        p->setRateRate(0, 0.0f);
        return;
    }
    isPlay = true;
    // Set before the rate, so the times of the first frames already get past the test in
    // updateDisplay.
    playing_.store(true);
    // A panorama that has reached its end starts over from 0.
    if (p->isEnd(0)) {
        (void)p->seekToTime(0.0);
    }
    controls.showPlaying(true);
    p->setRateRate(0, 1.0f);
}

// Changes nothing itself but posts the request. The pane's enlarge button sends true; another
// sender, or null, sends false and so asks to leave full screen.
void StitchPreviewWindow::onBtnFullScreen(QObject* sender) {
    const bool enlarge = sender != nullptr && sender == controls.btn_enlarge;
    platform::NotificationCenter::defaultCenter().post(
        kit::MSG_PlayerFull, this,
        platform::Dictionary{{std::string(kit::kKeyModePlayerFull), enlarge}});
}

// Flips the flag and swaps the button's image. Calls that name the 360 view as sender are ignored.
void StitchPreviewWindow::onBtnEnlarge(QObject* sender) {
    if (sender == view_stitch) {
        return;
    }
    bEnlarge = !bEnlarge;
    controls.btn_enlarge->loadImage(QString::fromLatin1(
        tableDataStitchPreview[bEnlarge ? kRowEnlarged : kRowEnlarge].imageName));
}

void StitchPreviewWindow::mySliderDidChangeValue(kit::MySlider* slider, int trimMoved) {
    if (const auto p = playerNow()) {
        // The change goes to the player first, so updateInfo then shows the values the player
        // really holds, not the ones the slider proposed.
        timeline().applyChange(*p, trimMoved);
    }
    updateInfo();
    slider->setNeedsDisplay();
}

// This and the overlay handlers below pass the pane's own button instead of the overlay's sender.
// onBtnDirection would not recognize a button of the overlay and would return without setting a
// direction.
void StitchPreviewWindow::stitchOSDOnBtnDirectionFB(StitchPreviewWindowOSD*, QObject*) {
    onBtnDirection(controls.btn_frontback);
}

void StitchPreviewWindow::stitchOSDOnBtnDirectionUD(StitchPreviewWindowOSD*, QObject*) {
    onBtnDirection(controls.btn_updown);
}

void StitchPreviewWindow::stitchOSDOnBtnReverse(StitchPreviewWindowOSD*, int state) {
    // The overlay's state is copied first and the button, not the label, is named as sender; with
    // the label, onBtnReverse would flip the state a second time.
    controls.btn_reverse->setBgState(state);
    onBtnReverse(controls.btn_reverse);
}

void StitchPreviewWindow::stitchOSDOnBtnLittlePlanet(StitchPreviewWindowOSD*, int state) {
    controls.btn_little->setBgState(state);
    onBtnLittlePlanet(controls.btn_little);
}

void StitchPreviewWindow::stitchOSDOnBtnEffect(StitchPreviewWindowOSD*, QObject*) {
    onBtnEffect(controls.btn_effect);
}

void StitchPreviewWindow::stitchOSDOnBtnOutput(StitchPreviewWindowOSD*, QObject*) {
    onBtnOutput(controls.btn_output);
}

void StitchPreviewWindow::stitchOSDOnBtnPlay(StitchPreviewWindowOSD*, QObject*) {
    onBtnPlay(controls.btn_play);
}

void StitchPreviewWindow::stitchOSDOnBtnReset(StitchPreviewWindowOSD*, QObject*) {
    onBtnReset(controls.btn_reset);
}

void StitchPreviewWindow::stitchOSDOnBtnCalibration(StitchPreviewWindowOSD*, QObject*) {
    onBtnCalibration(controls.btn_calib);
}

void StitchPreviewWindow::stitchOSDOnBtnFullScreen(StitchPreviewWindowOSD*, QObject*) {
    onBtnFullScreen(nullptr);  // the overlay's button leaves full screen
}

// Reads isMovie on the calling thread and carries only the result over. The queued part sets up
// the controls and puts the pane in the paused state.
void StitchPreviewWindow::updateOpen(int slot) {
    const auto p = playerNow();
    const bool movie = p && p->isMovie(slot);
    kit::runOnMainThread(this, [movie](StitchPreviewWindow* self) {
        self->setButtonEnabled(true);
        self->initExpander();
        self->displaySlider(movie);
        // The play state is cleared directly, not through onBtnPlay, so no rate is sent to the
        // player that has just opened a source.
        self->isPlay = false;
        self->playing_.store(false);
        self->controls.showPlaying(false);
    });
}

void StitchPreviewWindow::updateInfo() {
    if (const auto p = playerNow()) {
        timeline().showPlayer(*p);
    }
}

// Keeps the newest time and asks for one update. If 1.00, 1.04 and 1.08 arrive before the main
// thread gets to it, the timeline goes straight to 1.08.
void StitchPreviewWindow::updateDisplay(double seconds) {
    if (!playing_.load()) {
        return;
    }
    // The time is stored before the request, so the update it causes cannot read an older one.
    displayTime_.store(seconds);
    displayUpdate_.request();
}

// Only slot 0 plays in this pane, so the end of another slot is ignored.
void StitchPreviewWindow::playEnd(int slot, double current) {
    if (slot != 0) {
        return;
    }
    kit::runOnMainThread(this, [current](StitchPreviewWindow* self) {
        // Tested on the main thread, since the user may have paused while this was queued; the
        // toggle below would then start playback again.
        if (!self->isPlay) {
            return;
        }
        self->onBtnPlay(self->controls.btn_play);
        // Shown after stopping, because updateDisplay no longer passes times on and the timeline
        // would stay at the last frame it received.
        self->timeline().showCurrent(current);
    });
}

void StitchPreviewWindow::startCalib() {
    view_stitch->setCalibEnable(true);
}

void StitchPreviewWindow::endCalib() {
    view_stitch->setCalibEnable(false);
}

// Copies the values out of the notification on the posting thread. The queued call owns its param,
// so it does not depend on the notification still being there.
void StitchPreviewWindow::changedCalib(const platform::Notification& n) {
    viewer::_calibset_param param;
    param.lens = static_cast<int32_t>(n.userInfo.get(std::string(kKeyNo)).toInt(0));
    param.panDeg = floatOf(n, kKeyPan);
    param.tiltDeg = floatOf(n, kKeyTilt);
    param.rollDeg = floatOf(n, kKeyRoll);
    param.distance = floatOf(n, kKeyDist);
    kit::runOnMainThread(
        this, [param](StitchPreviewWindow* self) { self->view_stitch->setCalib(param); });
}

// Runs on the main thread for one or more exported frames. It reads the player's time now, so
// skipped requests cost nothing but intermediate values. The overlay's updateInfo returns at once
// outside full screen.
void StitchPreviewWindow::showExportedFrame() {
    view_stitch->update();
    if (const auto p = playerNow()) {
        timeline().showCurrent(p->getTotalCurrentTime());
    }
    osd->updateInfo();
}

}  // namespace workspace
