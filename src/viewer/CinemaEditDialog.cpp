/*
 * Runs a floating panel that collects key points and recorded tracking spans into one path,
 * passing user actions to the tracking hook, the path table and the page's delegate. The widgets
 * exist from construction, but their layout, texts and table model are set on the first show. The
 * hidden flags of the buttons double as the record of editing, tracking or held, and several
 * methods read them to decide what to do. Showing, closing and starting to track run as steps of
 * the view window's sequence, behind any settle already queued there.
 */
#include "viewer/CinemaEditDialog.h"

#include <QHeaderView>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "viewer/CinemaEditController.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerSteps.h"

namespace viewer {

// awakeFromNib picks rows by index, so their order is fixed: 1 and 2 are texts, 3 to 9 buttons, 10
// the table, 11 close. Rows 3, 7 and 9 share the frame at 86, 35 and rows 6 and 8 the one at 162,
// 35. Add, pause and resume therefore take turns in one place, target and stop in the other, and
// two of a group must not be visible together.
const kit::MyLayoutItem tableDataCinemaEdit[12] = {
    {"BG_AutoMoveDlg_Wide.png", 0, 0, 238, 320, 0, 0, 0, 0},
    {"", 0, 2, 238, 22, 0, 0, 0, 0},
    {"", 10, 35, 70, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 86, 35, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 86, 290, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 162, 290, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 162, 35, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 86, 35, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 162, 35, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 86, 35, 66, 24, 0, 0, 0, 0},
    {"", 10, 70, 218, 210, 0, 0, 0, 0},
    {"btn_close.png", 189, 5, 46, 18, 0, 0, 0, 0},
};

namespace {

constexpr double kTitleSize = 12.0;
constexpr double kLongTitleSize = 10.0;
constexpr int kLongTitle = 12;  // characters

bool targetProjection(int tag) {
    return tag == 13 || tag == 15;
}

}  // namespace

CinemaEditDialog& CinemaEditDialog::sharedCinemaEditDialogViewRect(
    const std::shared_ptr<media::MyAVPlayer>& player, StitchView* view, const QRect& rectMain) {
    // Lives for the application's life, as its path.
    static auto* shared = new CinemaEditDialog(CinemaEditController::sharedCinemaEditController());
    // Runs on every call, not just the first, so a new player, view or frame reaches the existing
    // dialog.
    shared->setPlayerViewRect(player, view, rectMain);
    return *shared;
}

CinemaEditDialog::CinemaEditDialog(CinemaEditController& hook, QWidget* owner)
    : ViewerToolPanel(tableDataCinemaEdit, kTableRows, "CinemaEditDialog", owner),
      ctrCinemaEdit(hook),
      tbl_data(std::make_shared<CinemaEditTableController>()) {
    QWidget* bg = view_bg;
    text_title = new kit::MyTextView(bg);
    text_tracking = new kit::MyTextView(bg);
    for (QPointer<kit::MyButton>* button :
         {&btn_am_add, &btn_delete, &btn_clear, &btn_tt_add, &btn_tt_pause, &btn_tt_stop,
          &btn_tt_resume, &btn_close}) {
        *button = new kit::MyButton(bg);
    }
    tbl_filelist = new QTableView(bg);
    // Filled only after the loop above has made the buttons, since the array copies their plain
    // pointers.
    const struct {
        kit::MyButton* button;
        void (CinemaEditDialog::*action)();
        const char* name;
    } actions[] = {
        {btn_am_add, &CinemaEditDialog::onBtnAmAdd, "btn_am_add"},
        {btn_delete, &CinemaEditDialog::onBtnDelete, "btn_delete"},
        {btn_clear, &CinemaEditDialog::onBtnClear, "btn_clear"},
        {btn_tt_add, &CinemaEditDialog::onBtnTtAdd, "btn_tt_add"},
        {btn_tt_pause, &CinemaEditDialog::onBtnTtPause, "btn_tt_pause"},
        {btn_tt_stop, &CinemaEditDialog::onBtnTtStop, "btn_tt_stop"},
        {btn_tt_resume, &CinemaEditDialog::onBtnTtResume, "btn_tt_resume"},
        {btn_close, &CinemaEditDialog::dialogClose, "btn_close"},
    };
    for (const auto& a : actions) {
        a.button->setObjectName(a.name);
        ViewerSteps::connectClicks(a.button, this, a.action);
    }
    tbl_filelist->setObjectName("tbl_filelist");
}

// The open token goes first, so no open report reaches a half-destroyed dialog. The hook's
// delegate is cleared only if it is still this dialog, because another one may have taken the hook
// since. The table controller is shared and can outlive the dialog, so it has to drop both its
// delegate and its table view.
CinemaEditDialog::~CinemaEditDialog() {
    openToken_.reset();
    if (ctrCinemaEdit.delegate() == this) {
        ctrCinemaEdit.setDelegate(nullptr);
    }
    tbl_data->setDelegate(nullptr);
    tbl_data->setTableview(nullptr);
    // Gone at once, not when the event loop next turns.
    if (panel_) {
        panel_->hide();
        delete panel_.data();
    }
}

void CinemaEditDialog::setPlayerViewRect(const std::shared_ptr<media::MyAVPlayer>& p, StitchView* v,
                                         const QRect& frame) {
    player = p;
    view = v;
    rectMain = frame;
    // The dialog's waits and clicks take their turn in the sequence of the view's window.
    ViewerSteps::follow(this, v);
    // Reads the player stored above, so it has to come after that assignment.
    followOpening();
}

// The first opening seen is only recorded, so a path is not cleared before there is a serial to
// compare with. With serial 4 recorded, a later 5 clears the path and records 5, and a second call
// with 5 keeps what was added since. When the player is gone, both path and serial stay as they
// are.
void CinemaEditDialog::followOpening() {
    const std::shared_ptr<media::MyAVPlayer> p = lockedPlayer();
    if (!p) {
        return;
    }
    const uint64_t serial = p->getOpenSerial(0);
    if (hasOpening_ && serial != openSerial_) {
        tbl_data->allClear();
    }
    openSerial_ = serial;
    hasOpening_ = true;
}

void CinemaEditDialog::fileOpen() {
    followOpening();
}

void CinemaEditDialog::showWindow() {
    // After a close still settling, never before it.
    ViewerSteps::of(this).then([guard = QPointer<CinemaEditDialog>(this)] {
        if (guard) {
            guard->showNow();
        }
    });
}

void CinemaEditDialog::showNow() {
    // The one-time setup has to precede the first enable below, because it is what hands the hook
    // its player, view and table.
    if (!loaded_) {
        loaded_ = true;
        awakeFromNib();
    }
    open_ = true;
    panel_->show();
    ctrCinemaEdit.setEnableCinemaEdit(true);
    tbl_data->hiddenSliderItem(false);
}

void CinemaEditDialog::awakeFromNib() {
    openToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerOpen, nullptr, [this](const platform::Notification&) {
            // The hop binds the work to this dialog and the main thread, where the path may be
            // edited.
            kit::runOnMainThread(this, [](CinemaEditDialog* self) { self->fileOpen(); });
        });
    placeBesideOwner(rectMain);

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const struct {
        kit::MyTextView* text;
        int row;
        QString title;
    } texts[] = {
        {text_title, 1, QStringLiteral("Auto Move")},
        {text_tracking, 2, kit::KitStrings::localized("STR_Tracking")},
    };
    for (const auto& t : texts) {
        t.text->setMyTextViewFontFontsizeColor(t.title, fonts.getFontRegular(), kTitleSize,
                                               QColor(Qt::white));
        t.text->setAlim(1);
        t.text->setFrame(layout->getFrameRect(t.row));
    }
    const struct {
        kit::MyButton* button;
        int row;
        const char* key;
    } buttons[] = {
        {btn_am_add, 3, "STR_Point"},     {btn_delete, 4, "STR_delete_caps"},
        {btn_clear, 5, "STR_Clear"},      {btn_tt_add, 6, "STR_Target"},
        {btn_tt_pause, 7, "STR_Pause"},   {btn_tt_stop, 8, "STR_Stop_2"},
        {btn_tt_resume, 9, "STR_Resume"},
    };
    for (const auto& b : buttons) {
        const QString title = kit::KitStrings::localized(b.key);
        const double titleSize = b.button == btn_clear ? clearTitleSize(title) : kTitleSize;
        b.button->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(b.row), title,
                                                      fonts.getFontRegular(), titleSize,
                                                      QColor(Qt::white));
        b.button->setColorMouseOver(QColor(Qt::white));
        b.button->setFrame(layout->getFrameRect(b.row));
        b.button->setEnabled(true);
    }
    // Starts the panel in the editing state; state() would report tracking or held if the add
    // button were hidden instead.
    for (kit::MyButton* hidden : {btn_tt_pause.data(), btn_tt_stop.data(), btn_tt_resume.data()}) {
        hidden->hide();
    }

    tbl_filelist->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(10)));
    // Attaching the model creates the header's sections, so the column widths below would have no
    // effect if they were set before it.
    tbl_data->setTableview(tbl_filelist);
    tbl_data->setHeaderTitleTitle(1, QString());
    tbl_data->setHeaderTitleTitle(2, kit::KitStrings::localized("STR_Time"));
    tbl_data->setDelegate(this);
    tbl_filelist->verticalHeader()->hide();
    tbl_filelist->setColumnWidth(0, 24);
    tbl_filelist->setColumnWidth(1, 64);
    tbl_filelist->horizontalHeader()->setStretchLastSection(true);

    btn_close->loadImage(layout->getImageNeme(11));
    btn_close->setFrame(layout->getFrameRect(11));
    btn_close->setEnabled(true);

    armTitleStripAndKeys();
    ctrCinemaEdit.setIDPlayerViewTable(this, lockedPlayer(), view.data(), tbl_data);
    applyTargetRule();
}

// A title of exactly 12 characters keeps size 12; one of 13 gets size 10.
double CinemaEditDialog::clearTitleSize(const QString& title) {
    return title.size() > kLongTitle ? kLongTitleSize : kTitleSize;
}

void CinemaEditDialog::close() {
    ViewerSteps::of(this).then([guard = QPointer<CinemaEditDialog>(this)] {
        if (guard) {
            guard->closeNow();
        }
    });
}

void CinemaEditDialog::closeNow() {
    // A dialog never shown, or closed already, has nothing to stop or to settle.
    if (!open_) {
        return;
    }
    // Cleared before the stop and the delegate calls, so isOpen() is already false for whoever
    // they reach, and a close asked for meanwhile ends at the check above.
    open_ = false;
    // A hidden add button means tracking runs or is held. Stopping here keeps the samples recorded
    // so far as a span. The stop already reports tracking off, so the page then hears it twice and
    // must accept the repeat.
    if (btn_am_add->isHidden()) {
        onBtnTtStop();
    }
    ctrCinemaEdit.setEnableCinemaEdit(false);
    tellTracking(false);
    // The view settles before the panel goes (frames meanwhile wait in the hook, one at most);
    // the play panel's settle just before, when there is one, is the same settle.
    platform::MainQueueSteps& steps = ViewerSteps::of(this);
    steps.settle(kCloseWait);
    // Hiding is a step of its own behind the settle. A showWindow called during the wait queues
    // after it, so the panel ends up shown.
    steps.then([guard = QPointer<CinemaEditDialog>(this)] {
        if (guard && guard->panel_) {
            guard->panel_->hide();
        }
    });
}

// Only reports the click. The panel stays up until close() is called.
void CinemaEditDialog::dialogClose() {
    tellCode(kCodeClosed);
}

void CinemaEditDialog::setUnfoldMode(int tag) {
    unfoldMode_ = tag;
    applyTargetRule();
}

// Acts only while editing, because during tracking the target button's place belongs to the stop
// button. A projection set in that time is kept in unfoldMode_, but the stop does not apply it.
void CinemaEditDialog::applyTargetRule() {
    if (!btn_am_add->isHidden()) {
        btn_tt_add->setVisible(targetProjection(unfoldMode_));
    }
}

void CinemaEditDialog::setViewAngleWithCinemaEdit(double seconds) {
    ctrCinemaEdit.setViewAngleWithCinemaEdit(seconds);
}

// Derived from the buttons: add not hidden is editing; otherwise a hidden resume is tracking and a
// shown one is held. isHidden reads a button's own flag, so the answer holds while the whole panel
// is off screen, where isVisible would be false for all of them.
CinemaEditDialog::State CinemaEditDialog::state() const {
    if (!btn_am_add->isHidden()) {
        return State::Editing;
    }
    return btn_tt_resume->isHidden() ? State::Tracking : State::Held;
}

void CinemaEditDialog::onBtnAmAdd() {
    float angleX = 0.0f;
    float angleY = 0.0f;
    float zoom = 0.0f;
    // When the hook yields no view, nothing is added and the page is not asked for a marker.
    if (!ctrCinemaEdit.addAutoMovePointAngleYZoom(&angleX, &angleY, &zoom)) {
        return;
    }
    const std::shared_ptr<media::MyAVPlayer> p = lockedPlayer();
    const double t = p ? p->getCurrentTime(0).seconds() : 0.0;
    QWidget* marker = nullptr;
    if (CinemaEditDialogDelegate* d = delegate_.get()) {
        marker = d->CinemaEditDialog_AddPointTime(this, t);
    }
    // A null marker is accepted: the entry then simply has nothing on the slider.
    tbl_data->addItemTimeDataAutoMoveDataTrackingSlider(
        CinemaEditData::kTypePoint, t, AutoMoveData{angleX, angleY, zoom}, nullptr, marker);
}

void CinemaEditDialog::onBtnDelete() {
    tbl_data->removeItem(0);
}

void CinemaEditDialog::onBtnClear() {
    tbl_data->allClear();
}

void CinemaEditDialog::onBtnTtAdd() {
    if (StitchView* v = view.data()) {
        if (unfoldMode_ == 15) {
            v->setZoomAngle(kWideZoom);
        } else {
            v->resetZoom();
        }
        v->update();
    }
    // Told before the step below is queued, so a settle the page adds to the same sequence in
    // reply runs ahead of the tracking start. Until that step runs, the panel still counts as
    // editing.
    tellTracking(true);
    // Tracking starts once the play panel's pause has settled.
    ViewerSteps::of(this).then([guard = QPointer<CinemaEditDialog>(this)] {
        if (!guard) {
            return;
        }
        guard->ctrCinemaEdit.startTracking(kTrackingPreset);
        guard->btn_am_add->hide();
        guard->btn_tt_add->hide();
        guard->btn_tt_pause->show();
        guard->btn_tt_stop->show();
    });
}

// The stop button stays visible, so a held recording can be ended without resuming it.
void CinemaEditDialog::onBtnTtPause() {
    ctrCinemaEdit.pauseTracking(0);
    btn_tt_pause->hide();
    btn_tt_resume->show();
    tellCode(kCodeHeld);
}

void CinemaEditDialog::onBtnTtResume() {
    ctrCinemaEdit.startTracking(kTrackingPreset);
    btn_tt_resume->hide();
    btn_tt_pause->show();
    tellCode(kCodeTracking);
}

// Ends a recording from the button, from closing and from the hook's finish report. No samples, or
// an empty list, adds no entry, but the controls and the page are still reset.
void CinemaEditDialog::onBtnTtStop() {
    const std::optional<std::vector<TrackingData>> samples = ctrCinemaEdit.stopTracking(0);
    if (samples && !samples->empty()) {
        QWidget* marker = nullptr;
        if (CinemaEditDialogDelegate* d = delegate_.get()) {
            marker = d->CinemaEditDialog_AddTrackTimeStartTimeEnd(this, samples->front().frameTime,
                                                                  samples->back().frameTime);
        }
        // The time 0.0 is a filler: for a span the table takes start and end from the first and
        // last sample. It also copies the samples, so passing a pointer to the local list is
        // enough.
        tbl_data->addItemTimeDataAutoMoveDataTrackingSlider(CinemaEditData::kTypeTracking, 0.0,
                                                            std::nullopt, &*samples, marker);
    }
    // Comes before the codes go out, so a delegate that asks for state() gets Editing. Code 1 is
    // sent here as well as on resume, so by itself it does not prove that tracking runs.
    showEditingControls();
    tellCode(kCodeTracking);
    if (CinemaEditDialogDelegate* d = delegate_.get()) {
        d->CinemaEditDialog_TrackingTimeStartTimeEnd(this, 0.0, 0.0);
    }
    tellTracking(false);
}

void CinemaEditDialog::showEditingControls() {
    btn_tt_pause->hide();
    btn_tt_stop->hide();
    btn_tt_resume->hide();
    btn_am_add->show();
    btn_tt_add->show();  // whatever the projection, until the next setUnfoldMode
}

void CinemaEditDialog::tellCode(int code) {
    if (CinemaEditDialogDelegate* d = delegate_.get()) {
        d->CinemaEditDialogOnBtnParam(this, code, 0);
    }
}

void CinemaEditDialog::tellTracking(bool on) {
    if (CinemaEditDialogDelegate* d = delegate_.get()) {
        d->CinemaEditDialog_TrackingTracking(this, on);
    }
}

// Shows the same held controls as a pause but does not call pauseTracking. The flag is ignored, so
// a report with false holds the panel too.
void CinemaEditDialog::CinemaEditControllerLostPoint(CinemaEditController*, bool) {
    btn_tt_pause->hide();
    btn_tt_resume->show();
    tellCode(kCodeHeld);
}

void CinemaEditDialog::CinemaEditControllerFinish(CinemaEditController*, bool) {
    if (platform::MainQueue::isMainThread()) {
        onBtnTtStop();
        return;
    }
    QPointer<CinemaEditDialog> guard = this;
    // The reporting thread waits until the span is stored and the controls are back, so the main
    // thread must not be waiting for that thread meanwhile.
    platform::MainQueue::sync([guard] {
        if (guard) {
            guard->onBtnTtStop();
        }
    });
}

void CinemaEditDialog::CinemaEditControllerStartEnd(CinemaEditController*, double startSeconds,
                                                    double endSeconds) {
    if (CinemaEditDialogDelegate* d = delegate_.get()) {
        d->CinemaEditDialog_TrackingTimeStartTimeEnd(this, startSeconds, endSeconds);
    }
}

void CinemaEditDialog::CinemaEditTableControllerSelectItem(CinemaEditTableController*,
                                                           double time) {
    const std::shared_ptr<media::MyAVPlayer> p = lockedPlayer();
    // A picked row moves the movie only while it stands still and the panel is editing; a seek
    // during a recording would break the run of samples.
    if (p && p->rate(0) == 0.0f && !btn_am_add->isHidden()) {
        (void)p->seekToTime(time);
    }
}

}  // namespace viewer
