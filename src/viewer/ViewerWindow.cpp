/*
 * Builds the viewer page on the first call to view() and connects the shared player, the 360 view,
 * its overlay and the cinematic edit dialog. Input comes in as notifications, toolbar clicks and
 * overlay reports; these change the page's fields (bRec, bFullPlayer, unfoldMode, currentFile),
 * which makeUnfoldData and changeLayout then turn into the picture and the layout. Requests for
 * the browser go out as posts with the page as sender. Work that must follow a closing panel is
 * queued through afterSettling, so back, next and previous post only after the panels have gone. A
 * player may be set before or after loading, and the wiring is done once both are there.
 */
#include "viewer/ViewerWindow.h"

#include <QApplication>
#include <QColor>

#include <chrono>
#include <string>

#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "kit/WarningDialog.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "viewer/CinemaEditDialog.h"
#include "viewer/StitchViewNotifications.h"
#include "viewer/StitchView_PlayerWrapper.h"
#include "viewer/ViewerPageExporter.h"
#include "viewer/ViewerSteps.h"
#include "viewer/ViewerWindowNotifications.h"
#include "viewer/ViewerWindowPlayerDelegate.h"

namespace viewer {

// Frames in points from the page's top-left corner; the right-hand group is placed at layout.
const kit::MyLayoutItem tableDataViewer[15] = {
    {"", 0, 0, 800, 540, 0, 0, 0, 0},
    {"BT_CMN_Back.png", 20, 10, 38, 38, 0, 0, 0, 0},
    {"BT_SGUM_MagicFlat.png", 80, 10, 38, 38, 0, 0, 0, 0},
    {"BT_SGVD_Forward.png", 140, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CBOX_Calibration.png", 200, 15, 38, 29, 0, 0, 0, 0},
    {"BT_EFFECT_Normal.png", 320, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_66x24.png", 380, 17, 66, 24, 0, 0, 0, 0},
    {"BT_CMN_66x24.png", 456, 17, 66, 24, 0, 0, 0, 0},
    {"BT_CAPMD_LensCalib.png", 260, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_66x24.png", 532, 17, 66, 24, 0, 0, 0, 0},
    {"BT_CMN_Delete.png", 629, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_84x26.png", 680, 16, 84, 26, 0, 0, 0, 0},
    {"", 5, 55, 790, 477, 0, 0, 0, 0},
    {"PT_CMN_Separator.png", 600, 14, 3, 30, 0, 0, 0, 0},
    {"", 0, 0, 800, 540, 0, 0, 0, 0},
};

namespace {

// Marks savedUnfold as holding no projection. It equals the member's initial value, so an export
// that ends without a forced panorama restores nothing.
constexpr int kUnfoldEmpty = 16;
// The projection forced on an export with the 360 override. The tests against 11 further down put
// it in the group that takes level correction.
constexpr int kUnfoldPanorama = 12;
// How long the cleared view stays before the browser is asked for the next or previous file.
constexpr int kNeighbourWaitMs = 300;

QString localized(const char* key) {
    return kit::KitStrings::localized(QString::fromLatin1(key));
}

}  // namespace

ViewerWindow* ViewerWindow::create(const QRect& frame, QWidget* parent) {
    auto* page = new ViewerWindow(parent);
    page->setGeometry(frame);
    return page;
}

// No widget is made here: the outlets stay null until view() runs, so anything callable earlier
// has to check loaded_ or the pointer it uses. The player delegate holds a plain pointer to the
// page, which is why the destructor detaches it.
ViewerWindow::ViewerWindow(QWidget* parent, ViewTimerSource& timers, const OcvrApi& api)
    : kit::MyViewController(parent),
      layout(kit::MyLayout::createCount(tableDataViewer, kTableRows)),
      lists_(std::make_unique<ViewerBalloonLists>()),
      timers_(timers),
      api_(api),
      playerDelegate_(std::make_shared<ViewerWindowPlayerDelegate>(this)) {}

// The order matters. The player's delegate and the observers are cut off first, so that neither
// calls into a page that is half gone. The cinematic edit dialog is shared and outlives the page,
// so it only loses its delegate. The fade goes while the fields its hooks read still exist. The
// child widgets, view_output among them, are deleted later by the base class, after the exporter
// that refers to the view.
ViewerWindow::~ViewerWindow() {
    playerDelegate_->detach();
    tokens_.clear();
    if (cinemaEditDlg != nullptr) {
        cinemaEditDlg->setDelegate(nullptr);
    }
    controlDlg.reset();
    effectDlg.reset();
    lensCalibDlg.reset();
    rgbDlg.reset();
    fade_.reset();
    balloonWnd.reset();
}

// ---- loading ----

QWidget* ViewerWindow::view() {
    // The flag is set before the load steps because they depend on it: changeLayout and setPlayer
    // both return early while it is false. It also keeps a nested call to view() from loading
    // twice.
    if (!loaded_) {
        loaded_ = true;
        loadView();
        awakeFromNib();
        viewDidLoad();
    }
    return this;
}

void ViewerWindow::loadView() {
    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedViewer);
}

void ViewerWindow::viewDidLoad() {
    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedViewer);
}

// The widgets must exist before the layout call and before a player is wired, since both use
// view_output and the overlay without checking them.
void ViewerWindow::awakeFromNib() {
    observe();
    setupContents();
    setMinSize(layout->getFrameRect(kRowBackground).size());
    changeLayout(false);
    view_output->show();
    bRec = false;
    bFullScreen = false;
    bFullPlayer = false;
    // No source kind yet. Until the file set-up finds one, a queued level correction is dropped by
    // applyLevelCorrection.
    currentFile = -1;
    wbMode = StitchView::kColorNormal;
    balloonWnd = std::make_unique<kit::BalloonWindow>(this);
    balloonWnd->setDelegate(this);
    // A player handed over before loading was only stored; this second call does the wiring that
    // had to wait for the widgets.
    if (player) {
        setPlayer(player);
    }
}

kit::MyButton* ViewerWindow::makeButton(int row, const char* toolTip,
                                        void (ViewerWindow::*action)()) {
    auto* b = new kit::MyButton(this);
    b->loadImage(layout->getImageNeme(row));
    // Only texts that start with STR_ are looked up as keys. Others, such as "Target Tracking",
    // are shown as they stand.
    b->setToolTip(QString::fromLatin1(toolTip).startsWith("STR_") ? localized(toolTip)
                                                                  : QString::fromLatin1(toolTip));
    b->setEnabled(true);
    ViewerSteps::connectClicks(b, this, action);
    return b;
}

// Sibling widgets stack in the order they are made, so the background comes first and the mask
// last. The overlay is a child of the view, so it moves and hides with it.
void ViewerWindow::setupContents() {
    const QColor background(73, 73, 73);
    view_bg = new kit::MyCustomView(this);
    view_bg->setBGColor(background);
    view_bg->loadImage(layout->getImageNeme(kRowBackground));
    view_bg->show();

    btn_back = makeButton(kRowBack, "STR_Back", &ViewerWindow::onBtnBack);
    btn_unfold = makeButton(kRowUnfold, "STR_Unfold_Mode", &ViewerWindow::onBtnUnfold);
    btn_view = makeButton(kRowView, "STR_View_Mode", &ViewerWindow::onBtnView);
    btn_control = makeButton(kRowControl, "STR_Control_Area", &ViewerWindow::onBtnControl);
    btn_wb = makeButton(kRowWB, "STR_ColorSettings", &ViewerWindow::onBtnWB);
    btn_effect = makeButton(kRowEffect, "STR_Effect", &ViewerWindow::onBtnEffect);
    btn_reset = makeButton(kRowReset, "STR_Reset", &ViewerWindow::onBtnReset);
    btn_lens = makeButton(kRowLens, "STR_Lens_Calib", &ViewerWindow::onBtnLens);
    btn_cinemaedit = makeButton(kRowCinemaEdit, "Target Tracking", &ViewerWindow::onBtnCinemaEdit);
    btn_del = makeButton(kRowDelete, "STR_delete_caps", &ViewerWindow::onBtnDelete);
    btn_export = makeButton(kRowExport, "STR_Export", &ViewerWindow::onBtnExport);

    const QString font = kit::MyFont::sharedMyFont().getFontRegular();
    const QColor white(Qt::white);
    const auto title = [&](kit::MyButton* b, int row, const QString& text, double size) {
        b->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(row), text, font, size, white);
    };
    title(btn_effect, kRowEffect, localized("STR_Effect"), 12.0);
    const QString reset = localized("STR_Reset");
    // A translated text of more than 15 characters drops from 12 to 7 points, because the button
    // is only 66 wide: 15 characters still get 12, 16 get 7.
    title(btn_reset, kRowReset, reset, reset.size() > 15 ? 7.0 : 12.0);
    title(btn_cinemaedit, kRowCinemaEdit, QStringLiteral("Auto Move"), 11.0);
    title(btn_export, kRowExport, localized("STR_Export"), 12.0);
    btn_export->setColorDisable(QColor(Qt::gray));

    img_separator = new kit::MyCustomView(this);
    img_separator->loadImage(layout->getImageNeme(kRowSeparator));

    view_output =
        new StitchView(this, kit::MyLayout::toWidgetRect(layout->getFrameRect(kRowOutput)), api_);
    view_output->setBGColor(QColor(Qt::black));
    exporter_ = std::make_unique<ViewerPageExporter>(*view_output);
    osd = ViewerWindowOSD::create(view_output);
    osd->setDelegate(this);
    // The overlay takes ownership of the effect, so the page keeps only a guarded pointer, and the
    // alpha hook tests it before use.
    osdOpacity_ = new QGraphicsOpacityEffect(osd);
    osdOpacity_->setOpacity(1.0);
    osd->setGraphicsEffect(osdOpacity_);
    // The fade knows the page only through these hooks. They read the fields at the moment of each
    // call, so a change of bRec or bFullScreen needs no message to the fade.
    ViewerOSDFade::Page hooks;
    hooks.isFullLayout = [this] { return bFullScreen; };
    hooks.isRec = [this] { return bRec; };
    hooks.isCalib = [this] { return bCalib; };
    hooks.setOverlayAlpha = [this](float alpha) {
        if (osdOpacity_) {
            osdOpacity_->setOpacity(alpha);
        }
    };
    hooks.setOverlayHidden = [this](bool hidden) { osd->setHidden(hidden); };
    hooks.closeBalloon = [this] { closeBalloon(); };
    fade_ = std::make_unique<ViewerOSDFade>(timers_, std::move(hooks));

    // Over everything else: shown while an export runs in the player-full mode.
    pt_mask = new kit::MyCustomView(this);
    pt_mask->setBGColor(background);
    pt_mask->loadImage(layout->getImageNeme(kRowMask));
    pt_mask->hide();
    // Must come after the overlay and the mask are made, as the layout places both.
    changeLayout(false);
}

void ViewerWindow::observe() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // Wraps a handler that needs nothing from the notification, so that it runs on the main thread
    // whichever thread posted it.
    const auto onMain = [this](void (ViewerWindow::*handler)()) {
        return [this, handler](const platform::Notification&) {
            kit::runOnMainThread(this, [handler](ViewerWindow* self) { (self->*handler)(); });
        };
    };
    tokens_.push_back(
        center.addObserver(media::MSG_MyAVPlayerOpen, nullptr, onMain(&ViewerWindow::updateOpen)));
    tokens_.push_back(
        center.addObserver(MSG_MyMouseDown, nullptr, onMain(&ViewerWindow::moveWindow)));
    tokens_.push_back(
        center.addObserver(kit::MSG_WindowFull, nullptr, onMain(&ViewerWindow::moveWindow)));
    tokens_.push_back(center.addObserver(
        MSG_TabChangedFrame, nullptr, [this](const platform::Notification& note) {
            // The four numbers (x, y, width, height) are copied out on the posting thread, so the
            // main-thread step carries its own rectangle and does not need the notification any
            // more.
            const platform::Value& r = note.userInfo.get(kKeyViewRect);
            const QRectF rect(r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(),
                              r.at(3).toDouble());
            kit::runOnMainThread(this, [rect](ViewerWindow* self) { self->tabChangedFrame(rect); });
        }));
    tokens_.push_back(
        center.addObserver(kit::MSG_MyChangedTAB, nullptr, onMain(&ViewerWindow::msgChangedTAB)));
}

void ViewerWindow::tabChangedFrame(const QRectF& rect) {
    // An empty frame is ignored and the page keeps its last geometry.
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    // The x of the reported frame is dropped, since the page always starts at its parent's left
    // edge: (60, 30, 800, 540) becomes (0, 30, 800, 540).
    setGeometry(kit::MyLayout::toWidgetRect(QRectF(0, rect.y(), rect.width(), rect.height())));
    changeLayout(bFullScreen);
}

// ---- the shell's calls ----

QString ViewerWindow::getID() {
    initBtnStatus();
    return QString::fromLatin1(kID);
}

void ViewerWindow::setPlayer(std::shared_ptr<media::MyAVPlayer> p) {
    player = std::move(p);
    // The wiring below needs both a player and the built widgets. Before loading, the player is
    // only kept, and awakeFromNib calls this again.
    if (!player || !loaded_) {
        return;
    }
    player->setDelegate(playerDelegate_);
    osd->setPlayer(player);
    StitchView_PlayerWrapper::sharedStitchView_PlayerWrapper().setIDPlayerView(this, player,
                                                                               view_output);
    // The dialog is shared and not owned by the page, hence the raw pointer. The exporter gets the
    // dialog's table, so both work from the same camera path.
    cinemaEditDlg = &CinemaEditDialog::sharedCinemaEditDialogViewRect(player, view_output,
                                                                      windowFrame().toRect());
    cinemaEditDlg->setDelegate(this);
    exporter_->setCinemaPath(cinemaEditDlg->table());
}

void ViewerWindow::changeLayout(bool full) {
    // The mode is stored even before loading.
    bFullScreen = full;
    if (!loaded_ || !view_bg) {
        return;
    }
    const double w = width();
    const double h = height();
    view_bg->setFrame(QRectF(0, 0, w, h));
    pt_mask->setFrame(QRectF(0, 0, w, h));
    // Indexed by layout row, so the order must follow the Row enum. Slot 0 is the background,
    // which the loop skips.
    kit::MyButton* const rows[] = {nullptr, btn_back,   btn_unfold, btn_view, btn_control,
                                   btn_wb,  btn_effect, btn_reset,  btn_lens, btn_cinemaedit};
    for (int row = kRowBack; row <= kRowCinemaEdit; ++row) {
        rows[row]->setFrame(layout->getFrameRect(row));
    }
    // The right-hand group is placed from the right edge inwards, each x depending on the one
    // before. With a width of 800: export at 800 - 84 - 10 = 706, delete at 706 - 38 - 12 = 656,
    // separator at 656 - 3 - 20 = 633.
    const double exportX = w - layout->getFrameRect(kRowExport).width() - 10;
    const double deleteX = exportX - layout->getFrameRect(kRowDelete).width() - 12;
    const double separatorX = deleteX - layout->getFrameRect(kRowSeparator).width() - 20;
    btn_export->setFrame(rowAtX(kRowExport, exportX));
    btn_del->setFrame(rowAtX(kRowDelete, deleteX));
    img_separator->setFrame(rowAtX(kRowSeparator, separatorX));
    updateBtnStatus();
    // The normal layout leaves 55 points for the toolbar and 5 on the other sides: a page of 800 x
    // 540 gives a view of 790 x 480 at (5, 55). The full layout covers the toolbar too.
    view_output->setFrame(
        kit::MyLayout::toWidgetRect(full ? QRectF(0, 0, w, h) : QRectF(5, 55, w - 10, h - 60)));
    makeUnfoldData();
    // The mask needs both flags: an export outside the player-full mode, or that mode without an
    // export, leaves it hidden.
    pt_mask->setVisible(bFullPlayer && bRec);
    if (pt_mask->isVisible()) {
        pt_mask->raise();
    }
    // Comes after the view has its new frame, because the overlay copies the view's size.
    layOutOverlay();
    updateOSD();
    update();
}

QRectF ViewerWindow::rowAtX(int row, double x) const {
    // Only x changes; y and the size stay as the table has them.
    QRectF r = layout->getFrameRect(row);
    r.moveLeft(x);
    return r;
}

void ViewerWindow::layOutOverlay() {
    // In the view's own coordinates, since the overlay is its child: the origin is 0, 0 in both
    // layouts.
    osd->setGeometry(QRect(0, 0, view_output->width(), view_output->height()));
    osd->changeLayout();
}

void ViewerWindow::moveWindow() {
    closeBalloon();
    updateOSD();
}

void ViewerWindow::mouseDownInOtherRect() {
    closeBalloon();
    updateOSD();
}

void ViewerWindow::notifyOpenFile() {
    if (osd) {
        osd->notifyOpenFile();
    }
}

// ---- the player's open report ----

void ViewerWindow::updateOpen() {
    if (!loaded_) {
        return;
    }
    // Comes before the checks, so the buttons are switched on for stills and for a hidden page as
    // well.
    setButtonEnabled(true);
    // The visible part is empty while the page is hidden or fully covered, which keeps the warning
    // from appearing over some other page.
    const QRect visible = view_bg->visibleRegion().boundingRect();
    if (!player || visible.width() <= 0 || visible.height() <= 0 || !holdsMovie()) {
        return;
    }
    // 32-bit product, as the camera's sizes are compared.
    const int32_t pixels = player->getWidth(0) * player->getHeight(0);
    // 4096 x 2304 is 9437184, one below the limit, and gives no warning; 5760 x 2880 is 16588800
    // and does.
    if (pixels >= kPlaybackLimitPixels) {
        kit::WarningDialog::displayWaringWideMessageFile(
            windowFrame(), true, localized("STR_Playback_Limitation"), std::nullopt, window());
    }
}

// False without a player too, so callers that pass !holdsMovie() treat "no player" like a still.
bool ViewerWindow::holdsMovie() const {
    return player && player->isMovie(0);
}

QRectF ViewerWindow::windowFrame() const {
    return QRectF(window()->frameGeometry());
}

void ViewerWindow::updateOSD() {
    // There is no fade until setupContents has made it, and the shell may call moveWindow or
    // mouseDownInOtherRect earlier.
    if (fade_) {
        fade_->updateOSD();
    }
}

// ---- dialogs and the balloon ----

namespace {

// A dialog may be closed from inside its own report: it goes on the next main-queue step.
template <class Dialog>
bool dropDialog(std::unique_ptr<Dialog>& dialog) {
    if (!dialog) {
        return false;
    }
    // The page's pointer is empty at once, so a second close finds nothing and returns false. The
    // dialog itself lives on in the queued step and is destroyed when that step is dropped, after
    // the dialog's own call has returned.
    std::shared_ptr<Dialog> closing(dialog.release());
    platform::MainQueue::async([closing] {});
    return true;
}

}  // namespace

void ViewerWindow::closeBalloon() {
    if (balloonWnd) {
        balloonWnd->close();
    }
}

void ViewerWindow::closeControlDialog() {
    // The keys are taken only if a dialog was really there; otherwise each routine close would
    // pull the focus to the view. The three closers below follow the same rule.
    if (dropDialog(controlDlg)) {
        takeKeys();
    }
}

void ViewerWindow::closeEffectDialog() {
    if (dropDialog(effectDlg)) {
        takeKeys();
    }
}

void ViewerWindow::closeLensCalibDialog() {
    if (dropDialog(lensCalibDlg)) {
        takeKeys();
    }
}

void ViewerWindow::closeRGBDialog() {
    if (dropDialog(rgbDlg)) {
        takeKeys();
    }
}

// The marks, the zoom lock and the tracking range are reset even if the dialog was never opened,
// so callers need not ask first.
void ViewerWindow::closeCinemaEdit() {
    if (cinemaEditDlg != nullptr) {
        cinemaEditDlg->close();
    }
    // After the dialog's close has settled (at once when it was not open).
    afterSettling([](ViewerWindow& page) {
        page.osd->setTargetHidden(true);
        page.view_output->setZoomLock(false);
        page.osd->setSliderTrackingStartEnd(true, 0, 0);
        page.takeKeys();
    });
}

void ViewerWindow::afterSettling(std::function<void(ViewerWindow&)> step) {
    // The step may run after the page is deleted, so it holds a guarded pointer and does nothing
    // then. Steps queued one after another keep their order, on which onBtnBack and
    // selectNeighbour rely.
    ViewerSteps::of(this).then([guard = QPointer<ViewerWindow>(this), step = std::move(step)] {
        if (guard) {
            step(*guard);
        }
    });
}

void ViewerWindow::takeKeys() {
    if (!view_output || !isVisible()) {
        return;
    }
    // A closing panel may have held the keys; the window takes them back unless another window
    // that is still open has them.
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr || !active->isVisible() || active->window() == window()) {
        view_output->activateWindow();
    }
    // Set even when another open window stays active: the view then has the focus within its own
    // window and gets the keys once that window is activated.
    view_output->setFocus(Qt::OtherFocusReason);
}

void ViewerWindow::msgChangedTAB() {
    closeBalloon();
    closeControlDialog();
    closeEffectDialog();
    closeLensCalibDialog();
    closeRGBDialog();
    // Last, because its follow-up is queued: the view takes the keys again after the other dialogs
    // have been let go.
    closeCinemaEdit();
}

void ViewerWindow::PlayEffectDialogOnBtnClose(output::PlayEffectDialog*, bool) {
    closeEffectDialog();
}

void ViewerWindow::RGBDialogOnBtnClose(output::RGBDialog*, bool) {
    closeRGBDialog();
}

// ---- posts and toolbar actions ----

void ViewerWindow::postSelf(std::string_view name) {
    platform::NotificationCenter::defaultCenter().post(name, this);
}

void ViewerWindow::onBtnBack() {
    // While the view's proc flag is on, set by ViewerWindowOSDSetProc, the press does nothing and
    // the panels stay open.
    if (view_output->getProc()) {
        return;
    }
    btn_back->setBgState(0);
    msgChangedTAB();  // the same panels close
    // Queued behind the step that closeCinemaEdit has just added, so the browser hears of it after
    // the panels have settled. The view is cleared after the post.
    afterSettling([](ViewerWindow& page) {
        page.postSelf(kit::MSG_MyBackFromSingle);
        page.view_output->viewClear();
    });
}

void ViewerWindow::onBtnReset() {
    closeBalloon();
    view_output->resetPTRZ();
    view_output->update();
    updateOSD();
}

void ViewerWindow::onBtnDelete() {
    closeBalloon();
    updateOSD();
    platform::Dictionary info;
    // Sent as a guarded pointer: a receiver that reads it after the page has gone finds null
    // instead of a dead widget. The page deletes nothing itself.
    info.set(kit::kKeyView,
             platform::Value::fromObject(std::make_shared<QPointer<QWidget>>(view_bg.data())));
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyViewerDeleteCurrent, this, info);
}

void ViewerWindow::onBtnExport() {
    closeBalloon();
    updateOSD();
    // The second argument is true only for a movie shown in a projection above 11: a movie in 12
    // gives true, a movie in 11 or a still in 12 gives false.
    osd->startExportSample(unfoldMode, holdsMovie() && unfoldMode > 11);
}

// ---- the overlay's reports ----

void ViewerWindow::ViewerWindowOSDSelectNextFile(ViewerWindowOSD*, void*) {
    selectNeighbour(kit::MSG_MyViewerSelectNext);
}

void ViewerWindow::ViewerWindowOSDSelectPrevFile(ViewerWindowOSD*, void*) {
    selectNeighbour(kit::MSG_MyViewerSelectPrev);
}

void ViewerWindow::selectNeighbour(std::string_view request) {
    // The view is cleared at once and the request is only queued, so the old picture is not left
    // standing while the next file is being chosen.
    view_output->viewClear();
    view_output->update();
    closeBalloon();
    closeLensCalibDialog();
    closeCinemaEdit();
    // The cleared view shows while the page waits; the request goes after the wait.
    ViewerSteps::of(this).wait(std::chrono::milliseconds(kNeighbourWaitMs));
    // The name is copied into a string because the step runs after this call has returned, when
    // the caller's view of it may no longer be valid.
    afterSettling([request = std::string(request)](ViewerWindow& page) { page.postSelf(request); });
}

void ViewerWindow::ViewerWindowOSDSetProc(ViewerWindowOSD*, bool on) {
    updateOSD();
    view_output->setProc(on);
    // Locked for the whole recording and released at its end. The view and reset buttons are left
    // as they are, and the unfold button is handled below for certain projections only.
    for (kit::MyButton* b :
         {btn_back.data(), btn_del.data(), btn_export.data(), btn_wb.data(), btn_effect.data(),
          btn_lens.data(), btn_cinemaedit.data(), btn_control.data()}) {
        b->setEnabled(!on);
    }
    closeControlDialog();
    closeEffectDialog();
    closeLensCalibDialog();
    if (!on) {
        closeBalloon();
    }
    // The panorama's zoom goes back to its default whether recording starts or ends.
    if (unfoldMode == kUnfoldPanorama) {
        view_output->resetZoom();
    }
    // Only these three projections lock and release the unfold button, together with its twin in
    // the overlay; in others its state is left alone.
    if (unfoldMode == 1 || unfoldMode == 11 || unfoldMode == kUnfoldPanorama) {
        btn_unfold->setEnabled(!on);
        osd->setUnfoldBtnEnabled(!on);
    }
    view_output->resetColorMatching(!holdsMovie());
}

// Does the same clean-up as ViewerWindowOSDSetProc but leaves the buttons and the balloon alone.
// The flag is not read.
void ViewerWindow::ViewerWindowOSDResetProc(ViewerWindowOSD*, bool) {
    view_output->resetProc();
    if (unfoldMode == kUnfoldPanorama) {
        view_output->resetZoom();
    }
    view_output->resetColorMatching(!holdsMovie());
    closeControlDialog();
    closeEffectDialog();
    closeLensCalibDialog();
}

void ViewerWindow::ViewerWindowOSDSetPlaying(ViewerWindowOSD*, bool playing) {
    // Leaving, deleting and exporting are blocked during playback and come back when it stops.
    for (kit::MyButton* b : {btn_back.data(), btn_del.data(), btn_export.data()}) {
        b->setEnabled(!playing);
    }
    view_output->resetColorMatching(!holdsMovie());
}

void ViewerWindow::ViewerWindowOSDOnBtnLevelCorrection(ViewerWindowOSD*, bool on) {
    // Projections up to 11 take no level correction: the two nulls take any earlier one off the
    // view, and nothing is queued.
    if (unfoldMode <= 11) {
        view_output->setStabilizerQuaternionAndShift(nullptr, nullptr);
        return;
    }
    if (!player) {
        return;
    }
    // Switched at once on every call, even when the view's own update is folded into a step
    // already queued.
    if (const std::shared_ptr<media::MyGyroData> gyro = player->getGyroBuffer(0)) {
        gyro->setEnable(on);
    }
    // A file's set-up turns the switch off and on again in one go: one step applies the last.
    const bool queued = pendingLevelCorrection_.has_value();
    pendingLevelCorrection_ = on;
    if (queued) {
        return;
    }
    platform::MainQueue::async([guard = QPointer<ViewerWindow>(this)] {
        if (guard) {
            guard->applyLevelCorrection();
        }
    });
}

void ViewerWindow::applyLevelCorrection() {
    const bool on = pendingLevelCorrection_.value_or(false);
    // Cleared before the early return below. A value left here would make later switches believe a
    // step is still on its way, and none would be queued.
    pendingLevelCorrection_.reset();
    // The file set-up resets the check box before it knows the new file's kind: only a
    // panorama source takes a panorama direction.
    if (!player || (currentFile != kKindPanorama && currentFile != kKindDualFisheye)) {
        return;
    }
    // Starts as the identity turn, scalar part first, with no shift, so the view gets a neutral
    // correction if the player writes nothing.
    float quat[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float shift[3] = {0.0f, 0.0f, 0.0f};
    player->getRotateQuaternionPosQuatShift(0, -1, quat, shift);
    view_output->setStabilizerQuaternionAndShift(quat, shift);
    view_output->setStabilizerForProc(on);
    initVRViewModeAlignment(player->getDirection(0), on);
    // The view is built again only when it shows another direction; the turn alone needs a draw.
    const UnfoldData& shown = view_output->currentMode();
    // The fields of the shown record count only if there is one, so that test stands first. A
    // change of direction, projection or source kind each calls for a rebuild.
    if (!view_output->hasCurrentMode() || shown.dir != dirMode || shown.unfold != unfoldMode ||
        shown.fileMode != currentFile) {
        makeUnfoldData();
    } else {
        view_output->update();
    }
}

void ViewerWindow::ViewerWindowOSDSetPlayerFull(ViewerWindowOSD*, bool full) {
    // Only the flag changes here. The mask follows it at the next changeLayout.
    bFullPlayer = full;
    closeBalloon();
    updateOSD();
    platform::Dictionary info;
    info.set(kit::kKeyModePlayerFull, platform::Value(full));
    platform::NotificationCenter::defaultCenter().post(kit::MSG_PlayerFull, this, info);
}

void ViewerWindow::ViewerWindowOSDOnBtn(ViewerWindowOSD*, int code) {
    updateOSD();
    using Action = void (ViewerWindow::*)();
    // Indexed directly by the overlay's code, so the entries must keep the order of the codes and
    // the first code must be 0. The auto-move button has no entry.
    static constexpr Action kActions[] = {&ViewerWindow::onBtnBack,   &ViewerWindow::onBtnUnfold,
                                          &ViewerWindow::onBtnView,   &ViewerWindow::onBtnControl,
                                          &ViewerWindow::onBtnWB,     &ViewerWindow::onBtnEffect,
                                          &ViewerWindow::onBtnReset,  &ViewerWindow::onBtnLens,
                                          &ViewerWindow::onBtnDelete, &ViewerWindow::onBtnExport};
    if (code >= kOSDCodeBackToBrowser && code <= kOSDCodeExport) {
        const Action action = kActions[static_cast<std::size_t>(code)];
        (this->*action)();
    } else if (code == kOSDCodeSlider) {
        view_output->resetColorMatching(!holdsMovie());
    }
}

void ViewerWindow::ViewerWindowOSDSetRecAspectOverride(ViewerWindowOSD*, bool aspect,
                                                       bool override360) {
    // Set first, because changeLayout below decides from it whether the mask shows.
    bRec = aspect;
    if (aspect && override360) {
        // The user's projection is kept for the time of the export. From projection 3, a call with
        // both flags stores 3 and shows 12; the closing call puts 3 back and marks the store empty
        // with 16. An export without the override never fills the store, so the projection stays.
        savedUnfold = unfoldMode;
        unfoldMode = kUnfoldPanorama;
    } else if (savedUnfold != kUnfoldEmpty) {
        unfoldMode = savedUnfold;
        savedUnfold = kUnfoldEmpty;
    }
    makeUnfoldData();
    changeLayout(bFullScreen);
}

void ViewerWindow::ViewerWindowOSDSetTrimKnobMoved(ViewerWindowOSD*, bool) {
    updateOSD();
}

// ---- the player's export callbacks ----

bool ViewerWindow::myPlayerWantsPlanarRecFrames(media::MyAVPlayer& player) {
    // Before the page has loaded there is no exporter, and the answer is false.
    return exporter_ && exporter_->wantsPlanarFrames(player);
}

void ViewerWindow::myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& p,
                                                        platform::media::MediaTime time1,
                                                        const platform::PixelBufferRef& buf1,
                                                        platform::media::MediaTime time2,
                                                        const platform::PixelBufferRef& buf2,
                                                        const media::MyAVPlayerAudioRef& audio) {
    // Frames that arrive before the page has loaded are dropped. The exporter's result is not
    // passed back to the player.
    if (exporter_) {
        (void)exporter_->exportMovieFrame(p, time1, buf1, time2, buf2, audio);
    }
}

void ViewerWindow::myPlayerExecuteImageRecBuf2(media::MyAVPlayer& p,
                                               const platform::PixelBufferRef& buf1,
                                               const platform::PixelBufferRef& buf2) {
    // The same rule for a still: without an exporter nothing is rendered.
    if (exporter_) {
        (void)exporter_->exportStill(p, buf1, buf2);
    }
}

}  // namespace viewer
