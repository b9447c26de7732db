/*
 * Shows the pane's controls on top of the picture in full screen. A click updates the look of the
 * overlay's own buttons where needed and goes to the delegate, which changes the player; slider
 * moves are the exception and reach the player directly. The overlay observes the player's
 * notifications itself, reading the shared player pointer under a mutex and carrying the widget
 * work to the main thread. Its timeline is not refreshed by updateInfo outside full screen, so
 * setFullscreen catches up on entry.
 */
#include "workspace/StitchPreviewWindowOSD.h"

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace workspace {

namespace {

// Indexes into tableDataStitchPreviewOSD, in the order of that table. There is no title or picture
// row, so the numbers are not those of the pane's enum of the same name.
enum Row {
    kRowBackground = 0,
    kRowFrontBack = 1,
    kRowTxtFrontBack = 2,
    kRowUpDown = 3,
    kRowTxtUpDown = 4,
    kRowReverse = 5,
    kRowTxtReverse = 6,
    kRowCalib = 7,
    kRowReset = 8,
    kRowPlay = 9,
    kRowPause = 10,
    kRowSlider = 11,
    kRowCurrent = 12,
    kRowDuration = 13,
    kRowLittle = 14,
    kRowEffect = 15,
    kRowOutput = 16,
    kRowEnlarge = 17,
};

StitchPreviewControls::Style overlayStyle() {
    StitchPreviewControls::Style s;
    s.table = tableDataStitchPreviewOSD;
    // Positional: the controls must come in the same order as in the pane's style.
    s.rows = {kRowFrontBack,  kRowTxtFrontBack, kRowUpDown,   kRowTxtUpDown, kRowReverse,
              kRowTxtReverse, kRowCalib,        kRowReset,    kRowPlay,      kRowPause,
              kRowSlider,     kRowCurrent,      kRowDuration, kRowLittle,    kRowEffect,
              kRowOutput,     kRowEnlarge};
    s.buttonText = Qt::black;
    s.timeText = Qt::white;
    s.outlined = true;
    return s;
}

}  // namespace

StitchPreviewWindowOSD* StitchPreviewWindowOSD::create(QWidget* parent) {
    return new StitchPreviewWindowOSD(parent);
}

// Sets the size before awakeFromNib, which takes the background frame and the minimum size from
// it.
StitchPreviewWindowOSD::StitchPreviewWindowOSD(QWidget* parent)
    : kit::MyViewController(parent),
      view_bg(new kit::MyCustomView(this)),
      controls(this, overlayStyle()),
      opacity_(new QGraphicsOpacityEffect(this)),
      displayUpdate_([this] { timeline().showCurrent(displayTime_.load()); }) {
    setObjectName("StitchPreviewWindowOSD");
    view_bg->lower();
    opacity_->setOpacity(1.0);
    // The widget takes ownership of the effect; opacity_ stays valid for setAlphaValue as long as
    // no other effect is installed.
    setGraphicsEffect(opacity_);
    const kit::MyLayoutItem& bg = tableDataStitchPreviewOSD[kRowBackground];
    resize(bg.width, bg.height);
    awakeFromNib();
}

StitchPreviewWindowOSD::~StitchPreviewWindowOSD() = default;

// Hands out a counted copy, so the player outlives the lock for as long as the caller uses it.
std::shared_ptr<media::MyAVPlayer> StitchPreviewWindowOSD::playerNow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return player;
}

// Stores the pointer and refreshes nothing; the controls follow when a source is reported open or
// full screen is entered.
void StitchPreviewWindowOSD::setPlayer(std::shared_ptr<media::MyAVPlayer> p) {
    std::lock_guard<std::mutex> lock(mutex_);
    player = std::move(p);
}

StitchPreviewTimeline StitchPreviewWindowOSD::timeline() const {
    return {controls.sld_stitch, controls.txt_current, controls.txt_duration};
}

void StitchPreviewWindowOSD::awakeFromNib() {
    tokens_ = observePreviewPlayer(
        this, {[this](int slot) { updateOpen(slot); }, [this] { updateInfo(); },
               [this](double seconds) { updateDisplay(seconds); },
               [this](int slot, double current) { playEnd(slot, current); }});
    // Besides the four handlers shared with the pane, the overlay watches for the player's release
    // in order to disable its controls.
    tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerRelease, nullptr, [this](const platform::Notification&) {
            kit::runOnMainThread(this, [](StitchPreviewWindowOSD* self) { self->updateRelease(); });
        }));

    view_bg->setFrame(QRectF(QPointF(0, 0), QSizeF(size())));
    view_bg->setAttribute(Qt::WA_TranslucentBackground);
    controls.btn_little->hide();
    controls.btn_enlarge->setEnabled(true);
    controls.sld_stitch->setDelegate(this);
    connectActions();
    setButtonEnabled(false);
    setMinSize(QSizeF(size()));
    // bFullScreen is still false here, so this sizes the background but does not place the
    // controls yet.
    changeLayout();
    bFullScreen = false;
}

// Unlike the pane, the two directions have a method each, so neither has to look at its sender.
void StitchPreviewWindowOSD::connectActions() {
    StitchPreviewControls& c = controls;
    const struct {
        kit::SkinnedButtonBase* button;
        void (StitchPreviewWindowOSD::*action)(QObject*);
    } wiring[] = {
        {c.btn_frontback, &StitchPreviewWindowOSD::onBtnDirectionFB},
        {c.txt_frontback, &StitchPreviewWindowOSD::onBtnDirectionFB},
        {c.btn_updown, &StitchPreviewWindowOSD::onBtnDirectionUD},
        {c.txt_updown, &StitchPreviewWindowOSD::onBtnDirectionUD},
        {c.btn_reverse, &StitchPreviewWindowOSD::onBtnReverse},
        {c.txt_reverse, &StitchPreviewWindowOSD::onBtnReverse},
        {c.btn_little, &StitchPreviewWindowOSD::onBtnLittlePlanet},
        {c.btn_effect, &StitchPreviewWindowOSD::onBtnEffect},
        {c.btn_output, &StitchPreviewWindowOSD::onBtnOutput},
        {c.btn_play, &StitchPreviewWindowOSD::onBtnPlay},
        {c.btn_reset, &StitchPreviewWindowOSD::onBtnReset},
        {c.btn_calib, &StitchPreviewWindowOSD::onBtnCalibration},
        {c.btn_enlarge, &StitchPreviewWindowOSD::onBtnFullScreen},
    };
    for (const auto& w : wiring) {
        kit::SkinnedButtonBase* button = w.button;
        // The captures are copies, because the table ends with this method while the connections
        // live on.
        connect(button, &QAbstractButton::clicked, this,
                [this, button, action = w.action] { (this->*action)(button); });
    }
}

bool StitchPreviewWindowOSD::panoramaInSlot0() const {
    const auto p = playerNow();
    return p && p->getUnfoldMode(0) == media::MyAVPlayer::kStitchedPanoramaUnfold;
}

void StitchPreviewWindowOSD::setFullscreen(bool on) {
    // The flag comes first: updateInfo returns early while it is false, and the timeline would
    // keep its old values.
    bFullScreen = on;
    if (on) {
        initExpander();
        updateInfo();
    }
}

// The pane gives the overlay its geometry before calling this, so size() is already that of the
// view.
void StitchPreviewWindowOSD::changeLayout() {
    view_bg->setFrame(QRectF(QPointF(0, 0), QSizeF(size())));
    if (bFullScreen) {
        const bool panorama = panoramaInSlot0();
        controls.place(stitchPreviewOSDFrames(QRectF(QPointF(0, 0), QSizeF(size())), panorama));
        if (panorama) {
            const auto p = playerNow();
            // Play or pause is chosen from the player's actual rate, as the overlay has no play
            // flag. The player is fetched a second time and may have been removed since, hence the
            // null test.
            controls.showPlaying(p && p->rate(0) != 0);
        }
    }
    update();
}

void StitchPreviewWindowOSD::setAlphaValue(double alpha) {
    opacity_->setOpacity(alpha);
}

// Hiding puts four buttons back to state 0, so they do not come back in the state of their last
// click. QWidget::setHidden is not virtual, so a call through a QWidget pointer would skip this.
void StitchPreviewWindowOSD::setHidden(bool hidden) {
    if (hidden) {
        for (kit::MyButton* b :
             {controls.btn_calib, controls.btn_reset, controls.btn_effect, controls.btn_output}) {
            b->setBgState(0);
        }
    }
    QWidget::setHidden(hidden);
}

// Sets the controls from the player, as the pane's method of this name does, but leaves the view,
// the position and the trims to the pane.
void StitchPreviewWindowOSD::initExpander() {
    controls.showStitchControls();
    const auto p = playerNow();
    if (!p) {
        return;
    }
    if (p->getUnfoldMode(0) == media::MyAVPlayer::kStitchedPanoramaUnfold) {
        controls.configurePanorama();
    } else {
        controls.configureTwoLenses(p->getOutputDirection() == 0, p->getReverse());
    }
    controls.btn_little->setBgState(p->getLittlePlanet() ? 1 : 0);
}

void StitchPreviewWindowOSD::displaySlider(bool movie) {
    controls.displaySlider(movie, panoramaInSlot0());
}

void StitchPreviewWindowOSD::updateInfo() {
    const auto p = playerNow();
    if (!bFullScreen || !p) {
        return;
    }
    timeline().showPlayer(*p);
}

// Tells whether a point lies on one of the controls not hidden. The point must be in the
// coordinates of the controls' parent, which geometry() uses. Edges count: a control at (10, 10)
// sized 20 by 20 contains (30, 30).
bool StitchPreviewWindowOSD::checkMouseInRect(const QPointF& point) const {
    const StitchPreviewControls& c = controls;
    const QWidget* const order[] = {c.btn_frontback, c.txt_frontback, c.btn_updown,  c.txt_updown,
                                    c.btn_reverse,   c.txt_reverse,   c.btn_reset,   c.btn_calib,
                                    c.btn_play,      c.sld_stitch,    c.txt_current, c.txt_duration,
                                    c.btn_little,    c.btn_effect,    c.btn_output,  c.btn_enlarge};
    for (const QWidget* w : order) {
        // isHidden() looks at the control's own setting, so a control can match even while the
        // overlay as a whole is not on screen.
        if (!w->isHidden() && QRectF(w->geometry()).contains(point)) {
            return true;
        }
    }
    return false;
}

// Shows the choice on the overlay's buttons at once; storing the direction is left to the
// delegate.
void StitchPreviewWindowOSD::onBtnDirectionFB(QObject* sender) {
    controls.btn_frontback->setBgState(1);
    controls.btn_updown->setBgState(0);
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnDirectionFB(this, sender);
    }
}

void StitchPreviewWindowOSD::onBtnDirectionUD(QObject* sender) {
    controls.btn_frontback->setBgState(0);
    controls.btn_updown->setBgState(1);
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnDirectionUD(this, sender);
    }
}

void StitchPreviewWindowOSD::onBtnReverse(QObject* sender) {
    int state = controls.btn_reverse->getBgState();
    if (sender == controls.txt_reverse) {
        // the label flips the check it stands for; the check button flips itself
        if (state == 1) {
            state = 0;
        } else if (state == 0) {
            state = 1;
        }
        controls.btn_reverse->setBgState(state);
    }
    if (auto* d = delegate()) {
        // Passes the resulting state, not the sender, so the receiver can copy it to its own
        // button without flipping again.
        d->stitchOSDOnBtnReverse(this, state);
    }
}

void StitchPreviewWindowOSD::onBtnLittlePlanet(QObject*) {
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnLittlePlanet(this, controls.btn_little->getBgState());
    }
}

void StitchPreviewWindowOSD::onBtnEffect(QObject* sender) {
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnEffect(this, sender);
    }
}

void StitchPreviewWindowOSD::onBtnOutput(QObject* sender) {
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnOutput(this, sender);
    }
}

void StitchPreviewWindowOSD::onBtnPlay(QObject* sender) {
    const auto p = playerNow();
    if (p && p->getUnfoldMode(0) == media::MyAVPlayer::kStitchedPanoramaUnfold) {
        // the state the click is about to produce
        controls.showPlaying(p->rate(0) == 0);
    }
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnPlay(this, sender);
    }
}

void StitchPreviewWindowOSD::onBtnReset(QObject* sender) {
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnReset(this, sender);
    }
}

void StitchPreviewWindowOSD::onBtnCalibration(QObject* sender) {
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnCalibration(this, sender);
    }
}

void StitchPreviewWindowOSD::onBtnFullScreen(QObject* sender) {
    if (auto* d = delegate()) {
        d->stitchOSDOnBtnFullScreen(this, sender);
    }
}

void StitchPreviewWindowOSD::mySliderDidChangeValue(kit::MySlider* slider, int trimMoved) {
    const auto p = playerNow();
    if (p) {
        timeline().applyChange(*p, trimMoved);
    }
    // Reads the values back from the player, so the slider shows what was accepted.
    updateInfo();
    slider->setNeedsDisplay();
}

void StitchPreviewWindowOSD::updateOpen(int slot) {
    const auto p = playerNow();
    // Evaluated before the hop; the queued part gets the answer as a plain bool.
    const bool movie = p && p->isMovie(slot);
    kit::runOnMainThread(this, [movie](StitchPreviewWindowOSD* self) {
        self->setButtonEnabled(true);
        self->initExpander();
        self->displaySlider(movie);
    });
}

void StitchPreviewWindowOSD::updateDisplay(double seconds) {
    const auto p = playerNow();
    // Times are dropped while both slots stand still, so a frame delivered by a seek does not move
    // the timeline from here.
    if (!p || (p->rate(0) == 0 && p->rate(1) == 0)) {
        return;
    }
    displayTime_.store(seconds);
    displayUpdate_.request();
}

// Disables the controls and, if a player is still held, returns the slider to 0 to 100.
void StitchPreviewWindowOSD::updateRelease() {
    setButtonEnabled(false);
    if (playerNow()) {
        timeline().reset();
    }
}

void StitchPreviewWindowOSD::playEnd(int slot, double current) {
    if (slot != 0) {
        return;
    }
    // Sets the stopped look outright instead of toggling, so it needs no test for whether playback
    // was running.
    kit::runOnMainThread(this, [current](StitchPreviewWindowOSD* self) {
        self->timeline().showCurrent(current);
        self->controls.showPlaying(false);
    });
}

}  // namespace workspace
