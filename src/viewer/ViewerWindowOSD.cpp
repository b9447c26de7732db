/*
 * Creates the overlay's widgets from a layout table, keeps their frames, visibility and enabled
 * states in step with the player and the window mode, and passes clicks on. A click goes to
 * transport_, to rec_ or through toDelegate to the page; the record, snapshot and trim actions
 * report to the page first and then call rec_. Both controllers must exist before awakeFromNib,
 * because observing and setting up the controls already use them. The shared state is player_,
 * bEnlarge, isPlay and the bHidden flags: changeLayout and setButtonEnabled derive the look of the
 * controls from these, so one of them has to run after a change for it to show.
 */
#include "viewer/ViewerWindowOSD.h"

#include <QFileInfo>
#include <QResizeEvent>

#include "kit/AppDelegateSeam.h"
#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/TimeText.h"
#include "media/MyAVPlayer.h"
#include "viewer/ViewerRecController.h"
#include "viewer/ViewerSteps.h"
#include "viewer/ViewerTransportController.h"

namespace viewer {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kFringe(128, 128, 128);
constexpr const char* kFileNameFont = "NotoSansCJKtc-Regular";

QString localized(const char* key) {
    return kit::KitStrings::localized(key);
}

// Accepts a null outlet because setButtonEnabled first runs in the middle of setupControls, when
// the still panel does not exist yet.
void setShown(QWidget* w, bool shown) {
    if (w != nullptr) {
        w->setVisible(shown);
    }
}

// Null is skipped for the same reason as in setShown: btn_stillsnap is made after the first call
// of setButtonEnabled.
void setEnabledIf(kit::SkinnedButtonBase* b, bool on) {
    if (b != nullptr) {
        b->setEnabled(on);
    }
}

}  // namespace

ViewerWindowOSD* ViewerWindowOSD::create(QWidget* parent) {
    auto* osd = new ViewerWindowOSD(parent);
    if (parent != nullptr) {
        osd->setGeometry(QRect(QPoint(0, 0), parent->size()));
    }
    // Qt holds back the resize event of a widget that is not visible yet, so the layout for the
    // parent's size is done here instead of waiting for resizeEvent. The constructor's own layout
    // used the size from before setGeometry.
    osd->changeLayout();
    return osd;
}

ViewerWindowOSD::ViewerWindowOSD(QWidget* parent) : kit::MyViewController(parent) {
    setObjectName(kID);
    // Transparent: the view shows through everywhere but on the controls.
    setAttribute(Qt::WA_TranslucentBackground);
    setMinSize(QSizeF(ViewerOSDLayout::kBaseWidth, ViewerOSDLayout::kBaseHeight));
    // The controllers take a reference to a window still under construction. They come before
    // awakeFromNib, which calls observe on both and reads rec_->statusRec() through
    // setButtonEnabled.
    transport_ = std::make_unique<ViewerTransportController>(*this);
    rec_ = std::make_unique<ViewerRecController>(*this);
    awakeFromNib();
    // The view has loaded (both of the page's load steps report it).
    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedViewer);
    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedViewer);
}

// Tokens go first, so that the observers are dropped before the controllers they call into; the
// controllers then go in reverse order of creation. The destructor is defined here because the
// unique_ptr members need the complete controller types, which the header only declares.
ViewerWindowOSD::~ViewerWindowOSD() {
    tokens_.clear();
    rec_.reset();
    transport_.reset();
}

// The order matters: changeLayout does nothing until setupControls has made the outlets, and the
// record status is set last, when the buttons are in place.
void ViewerWindowOSD::awakeFromNib() {
    observe();
    setupControls();
    changeLayout();
    rec_->setStatusRec(0);
}

// One item number selects both the frame and the row of tableDataViewerOSD with the image, so it
// must be a valid index there. A null action leaves the button unconnected; setupControls uses
// that for the toolbar, whose clicks are connected separately.
kit::MyButton* ViewerWindowOSD::makeButton(QWidget* parent, int item,
                                           void (ViewerWindowOSD::*action)()) {
    auto* b = new kit::MyButton(parent);
    b->setFrame(ViewerOSDLayout::item(item));
    b->loadImage(QString::fromUtf8(tableDataViewerOSD[item].imageName));
    if (action != nullptr) {
        ViewerSteps::connectClicks(b, this, action);
    }
    return b;
}

kit::MyTextView* ViewerWindowOSD::makeText(QWidget* parent, int item) {
    auto* t = new kit::MyTextView(parent);
    t->setFrame(ViewerOSDLayout::item(item));
    // Labels let the mouse through, so that a text lying over another widget does not swallow its
    // clicks.
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    return t;
}

// Mouse transparency is not set here, since in Qt it would also cut off the children, and the play
// and still panels made this way hold buttons. Purely decorative views get the attribute from the
// caller.
kit::MyCustomView* ViewerWindowOSD::makeView(QWidget* parent, int item) {
    auto* v = new kit::MyCustomView(parent);
    v->setFrame(ViewerOSDLayout::item(item));
    v->loadImage(QString::fromUtf8(tableDataViewerOSD[item].imageName));
    return v;
}

void ViewerWindowOSD::setupControls() {
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QString regular = fonts.getFontRegular();

    // Made first, because Qt stacks later siblings on top: the background has to stay beneath the
    // other controls.
    view_bg = makeView(this, kOSDBackground);
    view_bg->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_bg->show();

    text_filename = makeText(this, kOSDFileName);
    text_filename->setMyTextViewFontFontsizeColor(" ", kFileNameFont, 10, kWhite);
    text_filename->setFringeCol(true, kFringe);
    text_filename->setAlim(2);

    btn_enlarge = makeButton(this, kOSDEnlarge, &ViewerWindowOSD::onBtnEnlarge);
    btn_enlarge->setEnabled(false);
    stitchSubView = new StitchSubView(this);
    // This child is placed with plain setGeometry, not setFrame, so the layout's rectangle is
    // converted to widget coordinates first. changeLayout does the same.
    stitchSubView->setGeometry(kit::MyLayout::toWidgetRect(ViewerOSDLayout::item(kOSDSubView)));
    stitchSubView->hide();
    btn_prev = makeButton(this, kOSDPrev, &ViewerWindowOSD::onBtnPrevFile);
    btn_prev->setEnabled(false);
    btn_next = makeButton(this, kOSDNext, &ViewerWindowOSD::onBtnNextFile);
    btn_next->setEnabled(false);

    // The loop runs over the addresses of the two outlets, so that it can assign them and tell by
    // address which layout item to use. Both labels start at time zero, 00:00:00.00.
    for (auto* t : {&text_currentTime, &text_durationTime}) {
        *t = makeText(this, t == &text_currentTime ? kOSDCurrentTime : kOSDDurationTime);
        (*t)->setMyTextViewFontFontsizeColor(timeText(0), regular, 10, kWhite);
        (*t)->setFringeCol(true, kFringe);
    }

    slider_player = new kit::MySlider(this);
    slider_player->awakeFromNib();
    slider_player->setFrame(ViewerOSDLayout::item(kOSDSlider));
    slider_player->setDelegate(this);
    slider_player->setHasTrim(true);
    slider_player->setMySliderKnob("PT_PLAY_SeekBarKnob.png");
    slider_player->setMySliderTrimEnd("PT_TRIM_Start.png", "PT_TRIM_End.png");
    // A neutral range of 0 to 100 with the trim marks at both ends, so the whole length counts as
    // selected until the real timeline is set.
    slider_player->setDoubleValue(0);
    slider_player->setMinValue(0);
    slider_player->setMaxValue(100);
    slider_player->setTrimStart(0);
    slider_player->setTrimEnd(100);
    slider_player->setEnabled(true);

    // The transport buttons are children of this panel. Their frames are relative to it, and they
    // move and hide with it, which is why changeLayout places the panel alone.
    panel_player = makeView(this, kOSDPlayPanel);
    btn_play = makeButton(panel_player, kOSDPlay, &ViewerWindowOSD::onBtnPlay);
    btn_back = makeButton(panel_player, kOSDBack, &ViewerWindowOSD::onBtnBack);
    btn_top = makeButton(panel_player, kOSDTop, &ViewerWindowOSD::onBtnTop);
    btn_end = makeButton(panel_player, kOSDEnd, &ViewerWindowOSD::onBtnEnd);
    btn_forward = makeButton(panel_player, kOSDForward, &ViewerWindowOSD::onBtnFwd);
    btn_trim = makeButton(panel_player, kOSDTrim, &ViewerWindowOSD::onBtnTrim);
    btn_snap = makeButton(panel_player, kOSDSnap, &ViewerWindowOSD::onBtnSnap);
    btn_rec = makeButton(panel_player, kOSDStartRec, &ViewerWindowOSD::onBtnRec);
    // Only a starting state: setButtonEnabled(true) further down works out the enabled states
    // again from the record status and isPlay.
    for (kit::MyButton* b :
         {btn_play, btn_back, btn_top, btn_end, btn_forward, btn_trim, btn_snap, btn_rec}) {
        b->setEnabled(false);
    }
    btn_trim->setToolTip(localized("STR_trim_trimtime"));
    btn_snap->setToolTip(localized("STR_Capture_Files_Popup"));
    btn_rec->setToolTip(localized("STR_Re_record"));

    // One row for each toolbar button. The outlet is a pointer to the member, filled once the
    // button exists; a negative code marks the button that needs its own handler instead of a
    // plain report; titled buttons also show their tip text as a caption.
    struct Tool {
        QPointer<kit::MyButton>* outlet;
        int item;
        int code;
        const char* tip;
        bool titled;
    };
    const Tool tools[] = {
        {&btn_backToMulti, kOSDBackToMulti, -1, "STR_Back", false},
        {&btn_unfold, kOSDUnfold, kOSDCodeUnfold, "STR_Unfold_Mode", false},
        {&btn_view, kOSDView, kOSDCodeView, "STR_View_Mode", false},
        {&btn_control, kOSDControl, kOSDCodeControl, "STR_Control_Area", false},
        {&btn_wb, kOSDWB, kOSDCodeWB, "STR_ColorSettings", false},
        {&btn_effect, kOSDEffect, kOSDCodeEffect, "STR_Effect", true},
        {&btn_reset, kOSDReset, kOSDCodeReset, "STR_Reset", true},
        {&btn_lens, kOSDLens, kOSDCodeLens, "STR_Lens_Calib", false},
        {&btn_del, kOSDDelete, kOSDCodeDelete, "STR_delete_caps", false},
        {&btn_export, kOSDExport, kOSDCodeExport, "STR_Export", true},
    };
    for (const Tool& t : tools) {
        kit::MyButton* b = makeButton(this, t.item, nullptr);
        // Copied so that the click handler can capture it by value: the handler lives on after
        // this function, while the table is a local array.
        const int code = t.code;
        if (code < 0) {
            ViewerSteps::connectClicks(b, this, &ViewerWindowOSD::onBtnBackToMulti);
        } else {
            ViewerSteps::connectClicks(b, this,
                                       [code](ViewerWindowOSD& osd) { osd.onBtnCode(code); });
        }
        b->setToolTip(localized(t.tip));
        if (t.titled) {
            b->setMyCtrlButtonStrFontFontsizeColor(tableDataViewerOSD[t.item].imageName,
                                                   localized(t.tip), regular, 12, kWhite);
        }
        b->setEnabled(true);
        *t.outlet = b;
    }
    btn_export->setColorDisable(QColor(128, 128, 128));
    img_separator = makeView(this, kOSDSeparator);

    // At this point panel_smallplayer and btn_stillsnap are still null and are skipped by the
    // helpers. The changeLayout that follows in awakeFromNib calls this again with the full set.
    setButtonEnabled(true);

    view_toast = makeView(this, kOSDToast);
    view_toast->hide();
    text_toast = makeText(view_toast, kOSDToastText);
    text_toast->setMyTextViewFontFontsizeColor(localized("STR_Capture_Files"), regular, 12, kWhite);
    text_toast->setAlim(1);
    // Hidden in its own right, besides its parent: Qt does not show an explicitly hidden child
    // when the parent is shown, so each toast text has to be shown separately.
    text_toast->hide();
    text_toast_file = makeText(view_toast, kOSDToastFile);
    text_toast_file->setMyTextViewFontFontsizeColor("", kFileNameFont, 12, kWhite);
    text_toast_file->setAlim(1);
    text_toast_file->hide();

    text_level = makeText(this, kOSDLevelText);
    text_level->setMyTextViewFontFontsizeColor(localized("STR_Horizontal_Alignment"), regular, 12,
                                               kWhite);
    text_level->setAlim(0);
    text_level->setFringeCol(true, kFringe);
    text_level->show();
    btn_level = new kit::MyCheckBtn(this);
    btn_level->setFrame(ViewerOSDLayout::item(kOSDLevelCheck));
    btn_level->loadImage(tableDataViewerOSD[kOSDLevelCheck].imageName);
    btn_level->setEnabled(true);
    btn_level->setBgState(0);
    ViewerSteps::connectClicks(btn_level.data(), this, &ViewerWindowOSD::onBtnLevelCorrection);

    panel_smallplayer = makeView(this, kOSDSmallPanel);
    // Shares onBtnSnap with btn_snap of the play panel, so stills and movies take the same
    // snapshot path.
    btn_stillsnap = makeButton(panel_smallplayer, kOSDStillSnap, &ViewerWindowOSD::onBtnSnap);
    img_target = makeView(this, kOSDTarget);
    img_target->setAttribute(Qt::WA_TransparentForMouseEvents);
    img_target->hide();
}

void ViewerWindowOSD::observe() {
    transport_->observe(tokens_);
    rec_->observe(tokens_);
}

// ---- Layout and states ----

void ViewerWindowOSD::resizeEvent(QResizeEvent* event) {
    kit::MyViewController::resizeEvent(event);
    changeLayout();
}

// Looks at slot 0 of the player. Without a player the answer is false, so an empty window is
// treated like a still.
bool ViewerWindowOSD::holdsMovie() const {
    return player_ && player_->isMovie(0);
}

// Besides placing the controls, this refreshes the file line, the arrows and the visibility of the
// toolbar, so it also serves after a change of file or mode. Toolbar buttons without a line here,
// such as btn_unfold and btn_view, keep the frame they got in setupControls.
void ViewerWindowOSD::changeLayout() {
    // view_bg stands for the whole set: a layout asked for before setupControls has nothing to
    // place.
    if (view_bg == nullptr) {
        return;
    }
    const ViewerOSDFrames f = ViewerOSDLayout::frames(width(), height(), bEnlarge);
    view_bg->setFrame(f.background);
    text_filename->setFrame(f.fileName);
    btn_enlarge->setFrame(f.enlarge);
    stitchSubView->setGeometry(kit::MyLayout::toWidgetRect(f.subView));
    btn_prev->setFrame(f.prev);
    btn_next->setFrame(f.next);
    slider_player->setFrame(f.slider);
    text_currentTime->setFrame(f.currentTime);
    text_durationTime->setFrame(f.durationTime);
    panel_player->setFrame(f.playPanel);
    view_toast->setFrame(f.toast);
    btn_level->setFrame(f.levelCheck);
    text_level->setFrame(f.levelText);
    panel_smallplayer->setFrame(f.smallPanel);
    img_separator->setFrame(f.separator);
    btn_del->setFrame(f.deleteButton);
    btn_export->setFrame(f.exportButton);
    img_target->setFrame(f.target);

    text_filename->setMyTextViewText(makeCurrentFileInfo());
    // Bit 0 means there is a previous file and bit 4 a next one: 17 enables both arrows, 16 only
    // the next one. No player gives 0 and disables both.
    const int64_t neighbours = player_ ? player_->getNeighborFile(0) : 0;
    btn_prev->setEnabled((neighbours & 1) != 0);
    btn_next->setEnabled((neighbours & 16) != 0);
    setShown(btn_backToMulti, bEnlarge);
    setShown(btn_del, bEnlarge);
    setShown(img_separator, bEnlarge);
    setShown(btn_export, bEnlarge && holdsMovie());
    updateButtonHidden();
    // Passes true whatever was set before, so a setButtonEnabled(false) from elsewhere lasts only
    // until the next layout, for example a resize.
    setButtonEnabled(true);
    update();
}

// Joins the time stamp, taken as seconds since 1970, and the last part of the file's path. A file
// /a/clip.mp4 with stamp 0 reads "1970/01/01 00:00:00 Name:clip.mp4" on a machine set to UTC.
// Without a player the line is a single blank.
QString ViewerWindowOSD::makeCurrentFileInfo() const {
    if (!player_) {
        return " ";
    }
    // The recording date in the user's local time.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(player_->getTimeStamp(0)).toLocalTime();
    const QString name = QFileInfo(QString::fromStdString(player_->getFileURL(0))).fileName();
    return when.toString("yyyy/MM/dd HH:mm:ss") + " Name:" + name;
}

// The page's hide wishes count only in enlarged mode; otherwise all seven buttons are hidden. With
// bEnlarge set and bHiddenWB true, btn_wb stays hidden and the others follow their own flags.
void ViewerWindowOSD::updateButtonHidden() {
    const struct {
        kit::MyButton* button;
        bool hideWish;
    } rows[] = {
        {btn_unfold, bHiddenUnfold}, {btn_view, bHiddenView},     {btn_control, bHiddenControl},
        {btn_wb, bHiddenWB},         {btn_effect, bHiddenEffect}, {btn_reset, bHiddenReset},
        {btn_lens, bHiddenLens},
    };
    for (const auto& r : rows) {
        setShown(r.button, bEnlarge && !r.hideWish);
    }
}

// Chooses between the movie and still controls first, then sets the enabled states. With e false
// the slider, the times and the still panel disappear, but the play panel of a movie stays visible
// with its buttons disabled.
void ViewerWindowOSD::setButtonEnabled(bool e) {
    if (holdsMovie()) {
        setShown(slider_player, e);
        setShown(text_currentTime, e);
        setShown(text_durationTime, e);
        setShown(panel_player, true);
        setShown(panel_smallplayer, false);
    } else {
        setShown(slider_player, false);
        setShown(text_currentTime, false);
        setShown(text_durationTime, false);
        setShown(panel_player, false);
        setShown(panel_smallplayer, e);
        setEnabledIf(btn_stillsnap, true);
    }
    // Status 1 takes precedence over isPlay. With e true, status 1 leaves btn_enlarge, btn_play
    // and btn_rec enabled. Playing without re-recording enables btn_enlarge, btn_play and the four
    // seek buttons, and disables btn_rec, trim, snapshot, back, delete and export. When neither
    // holds, all of them are enabled.
    const int status = rec_->statusRec();
    const bool reRecording = status == 1;
    const bool playing = isPlay && !reRecording;
    const bool idle = !reRecording && !playing;
    for (kit::MyButton* b : {btn_backToMulti.data(), btn_del.data(), btn_export.data()}) {
        setEnabledIf(b, idle && e);
    }
    setEnabledIf(btn_enlarge, e);
    setEnabledIf(btn_play, e);
    for (kit::MyButton* b : {btn_back.data(), btn_top.data(), btn_end.data(), btn_forward.data()}) {
        setEnabledIf(b, !reRecording && e);
    }
    setEnabledIf(btn_trim, idle && e);
    setEnabledIf(btn_snap, idle && e);
    setEnabledIf(btn_rec, !playing && e);
}

// ---- Page interface ----

void ViewerWindowOSD::setUnfoldImage(const QString& name) {
    // The name is captured by value, so the lambda does not depend on the caller's string.
    kit::runOnMainThread(this, [name](ViewerWindowOSD* o) { o->btn_unfold->loadImage(name); });
}

void ViewerWindowOSD::setViewImageEnable(const QString& name, bool enable) {
    // Image and enabled state travel in one hop, so the button does not show the new image with
    // the old state in between.
    kit::runOnMainThread(this, [name, enable](ViewerWindowOSD* o) {
        o->btn_view->loadImage(name);
        o->btn_view->setEnabled(enable);
    });
}

void ViewerWindowOSD::setWBImage(const QString& name) {
    kit::runOnMainThread(this, [name](ViewerWindowOSD* o) { o->btn_wb->loadImage(name); });
}

// Touches the widget directly, without a hop, so it must be called on the main thread.
// setButtonEnabled leaves this button alone, so the state set here survives a layout.
void ViewerWindowOSD::setUnfoldBtnEnabled(bool on) {
    btn_unfold->setEnabled(on);
}
void ViewerWindowOSD::setWBBtnEnabled(bool on) {
    btn_wb->setEnabled(on);
}
// Unlike the unfold and white balance buttons, btn_export is also governed by setButtonEnabled, so
// the next layout or state change overwrites this value.
void ViewerWindowOSD::setExportBtnEnabled(bool on) {
    btn_export->setEnabled(on);
}

// The wish has to be stored as well as applied, because each changeLayout recomputes the toolbar
// from the flags through updateButtonHidden.
void ViewerWindowOSD::hideToolButton(kit::MyButton* button, bool* wish, bool hidden) {
    *wish = hidden;
    button->setVisible(!hidden);
}
void ViewerWindowOSD::setUnfoldBtnHidden(bool hidden) {
    hideToolButton(btn_unfold, &bHiddenUnfold, hidden);
}
void ViewerWindowOSD::setViewBtnHidden(bool hidden) {
    hideToolButton(btn_view, &bHiddenView, hidden);
}
void ViewerWindowOSD::setControlBtnHidden(bool hidden) {
    hideToolButton(btn_control, &bHiddenControl, hidden);
}
void ViewerWindowOSD::setWBBtnHidden(bool hidden) {
    hideToolButton(btn_wb, &bHiddenWB, hidden);
}
void ViewerWindowOSD::setEffectBtnHidden(bool hidden) {
    hideToolButton(btn_effect, &bHiddenEffect, hidden);
}
void ViewerWindowOSD::setResetBtnHidden(bool hidden) {
    hideToolButton(btn_reset, &bHiddenReset, hidden);
}
void ViewerWindowOSD::setLensBtnHidden(bool hidden) {
    hideToolButton(btn_lens, &bHiddenLens, hidden);
}

// Sets the box from code and then sends the delegate the same report as a click would. The
// delegate must not answer that report by calling this method again, or the two would call each
// other without end. With hireso set, the label gets " +" appended.
void ViewerWindowOSD::setLevelCorrectionHiddenHireso(bool on, bool hidden, bool hireso) {
    const QString text = localized("STR_Horizontal_Alignment");
    text_level->setMyTextViewText(hireso ? QString("%1 +").arg(text) : text);
    text_level->setVisible(!hidden);
    btn_level->setVisible(!hidden);
    btn_level->setBgState(on ? 1 : 0);
    toDelegate(
        [&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDOnBtnLevelCorrection(this, on); });
}

// The target mark and the record button exclude each other: showing one hides the other.
void ViewerWindowOSD::setTargetHidden(bool hidden) {
    img_target->setVisible(!hidden);
    btn_rec->setVisible(hidden);
}

void ViewerWindowOSD::setTargetColor(bool red) {
    kit::runOnMainThread(this, [red](ViewerWindowOSD* o) {
        o->img_target->loadImage(red ? "PT_OT_Target_Red.png" : "PT_OT_Target_Green.png");
    });
}

// The page hears of the button before the controller starts work, the same order as in onBtnRec,
// onBtnSnap and onBtnTrim. The first argument 1 sets this call apart from onBtnRec, which passes
// 0.
void ViewerWindowOSD::startExportSample(int unfold, bool sample) {
    reportButton(kOSDCodePlayerButton);
    rec_->recController(1, unfold, sample);
}

// ---- Actions of the controls ----

void ViewerWindowOSD::reportButton(int code) {
    toDelegate([&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDOnBtn(this, code); });
}

// Changes the image alone; the button keeps its own frame, even when the item belongs to another
// row of the table.
void ViewerWindowOSD::showButtonImage(kit::MyButton* button, int item) {
    if (button != nullptr) {
        button->loadImage(tableDataViewerOSD[item].imageName);
    }
}

void ViewerWindowOSD::setFileArrowsHidden(bool hidden) {
    btn_prev->setVisible(!hidden);
    btn_next->setVisible(!hidden);
}

// The image is picked from the old mode, before the flip: going from normal to enlarged shows the
// kOSDNormal image, the mode the next click returns to. The flag is flipped before the delegate is
// called, so isEnlarged() already gives the new mode there. Frames and toolbar are not updated
// here; they follow with the next changeLayout.
void ViewerWindowOSD::onBtnEnlarge() {
    showButtonImage(btn_enlarge, bEnlarge ? kOSDEnlarge : kOSDNormal);
    bEnlarge = !bEnlarge;
    btn_enlarge->setBgState(0);
    const bool full = bEnlarge;
    toDelegate([&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDSetPlayerFull(this, full); });
}

void ViewerWindowOSD::onBtnPrevFile() {
    toDelegate(
        [&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDSelectPrevFile(this, btn_prev); });
}

void ViewerWindowOSD::onBtnNextFile() {
    toDelegate(
        [&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDSelectNextFile(this, btn_next); });
}

void ViewerWindowOSD::onBtnBackToMulti() {
    // The check is needed because onBtnEnlarge toggles: called in normal mode, it would enlarge
    // the window. When enlarged, the page is told to leave full size before it gets the back code.
    if (bEnlarge) {
        onBtnEnlarge();
    }
    reportButton(kOSDCodeBackToBrowser);
}

void ViewerWindowOSD::onBtnCode(int code) {
    reportButton(code);
}

void ViewerWindowOSD::onBtnLevelCorrection() {
    // The state is read from the box itself, where 1 means checked, so the page gets what the box
    // shows when the click is handled.
    const bool on = btn_level->getBgState() == 1;
    toDelegate(
        [&](ViewerWindowOSDDelegate& d) { d.ViewerWindowOSDOnBtnLevelCorrection(this, on); });
}

void ViewerWindowOSD::onBtnRec() {
    reportButton(kOSDCodePlayerButton);
    rec_->recController(0);
}

void ViewerWindowOSD::onBtnSnap() {
    reportButton(kOSDCodePlayerButton);
    rec_->onBtnSnap();
}

void ViewerWindowOSD::onBtnTrim() {
    reportButton(kOSDCodePlayerButton);
    rec_->onBtnTrim();
}

// ---- Transport and timeline ----
// ---- Transport and timeline ----

QString ViewerWindowOSD::timeText(double seconds) {
    // For example, 3725.5 seconds gives 01:02:05.50.
    return kit::TimeText::hoursMinutesSecondsHundredths(seconds);
}

// Only stores the shared pointer; null returns the window to its state without a player. The file
// line, the arrows and the choice of panel still show the former player until changeLayout runs.
void ViewerWindowOSD::setPlayer(std::shared_ptr<media::MyAVPlayer> player) {
    player_ = std::move(player);
}

// This and the other transport actions forward from the window because makeButton takes a pointer
// to a ViewerWindowOSD member and cannot connect to the controller directly.
void ViewerWindowOSD::onBtnPlay() {
    transport_->onBtnPlay();
}

void ViewerWindowOSD::onBtnBack() {
    transport_->onBtnBack();
}

void ViewerWindowOSD::onBtnTop() {
    transport_->onBtnTop();
}

void ViewerWindowOSD::onBtnEnd() {
    transport_->onBtnEnd();
}

void ViewerWindowOSD::onBtnFwd() {
    transport_->onBtnFwd();
}

void ViewerWindowOSD::updateSlider() {
    transport_->updateSlider();
}

void ViewerWindowOSD::updateSliderAfterSeek() {
    transport_->updateSliderAfterSeek();
}

void ViewerWindowOSD::updateButtonEnable(bool enabled) {
    transport_->updateButtonEnable(enabled);
}

void ViewerWindowOSD::onBtnSlider() {
    transport_->onBtnSlider();
}

void ViewerWindowOSD::notifyTrimKnobMoved() {
    transport_->notifyTrimKnobMoved();
}

void ViewerWindowOSD::notifyOpenFile() {
    transport_->notifyOpenFile();
}

void ViewerWindowOSD::setPlayerHidden(bool hidden) {
    transport_->setPlayerHidden(hidden);
}

void ViewerWindowOSD::setSliderTrackingStartEnd(bool redraw, double start, double end) {
    transport_->setSliderTrackingStartEnd(redraw, start, end);
}

kit::MyCustomView* ViewerWindowOSD::addSliderAutoMovePoint(double time) {
    return transport_->addSliderAutoMovePoint(time);
}

kit::MyCustomView* ViewerWindowOSD::addSliderTrackAreaEnd(double start, double end) {
    return transport_->addSliderTrackAreaEnd(start, end);
}

// Called by slider_player, which has this window as its delegate from setupControls; the part is
// handed on unchanged for the controller to interpret.
void ViewerWindowOSD::mySliderDidChangeValue(kit::MySlider* slider, int part) {
    transport_->mySliderDidChangeValue(slider, part);
}

void ViewerWindowOSD::refreshInfo() {
    transport_->refreshInfo();
}

void ViewerWindowOSD::msgChangedTAB(int tab) {
    transport_->msgChangedTAB(tab);
}

}  // namespace viewer
