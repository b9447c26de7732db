/*
 * Runs the Stitch page, which is either an empty page with two open buttons or a workspace of
 * source, preview and sync panes. create builds the page and its panes, and setPlayer then gives
 * all three panes the same player. Events from the player, the dialogs and the views come in
 * through observe, which moves them to the main thread before page state is touched. Pane geometry
 * ends in constrainSplitPosition, whether a drag, a resize or a change of the sync pane caused it.
 * One timer serves two delayed jobs, so starting one cancels the other.
 */
#include "workspace/StitchWindow.h"

#include <QApplication>
#include <QScreen>

#include "kit/AppDelegateSeam.h"
#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"
#include "kit/ShellNotifications.h"
#include "kit/WarningDialog.h"
#include "media/MyAVPlayer.h"
#include "output/EffectDialog.h"
#include "viewer/StitchView.h"
#include "viewer/StitchViewNotifications.h"
#include "workspace/CalibDialog.h"
#include "workspace/InputDialog.h"
#include "workspace/StitchMenuWindow.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchSourceWindow.h"
#include "workspace/StitchSyncWindow.h"
#include "workspace/StitchUploadFlow.h"
#include "workspace/StitchWindowLayout.h"

namespace workspace {

namespace {

constexpr double kButtonFontSize = 12.0;
const QColor kWorkspaceGrey = QColor::fromRgbF(73.0 / 255, 73.0 / 255, 73.0 / 255, 1.0);

void place(QWidget* w, const QRectF& frame) {
    w->setGeometry(kit::MyLayout::toWidgetRect(frame));
}

}  // namespace

// The geometry is set before awakeFromNib because the first layout there works from the page's
// size. setPlayer may be called only after this, since it uses the panes without a null check.
StitchWindow* StitchWindow::create(const QRect& frame, QWidget* parent) {
    auto* page = new StitchWindow(parent);
    page->setGeometry(frame);
    page->awakeFromNib();
    return page;
}

StitchWindow::StitchWindow(QWidget* parent)
    : kit::MyViewController(parent),
      layout(kit::MyLayout::createCount(tableDataStitch, kTableRows)) {
    setObjectName("StitchWindow");
    view_bg = new kit::MyCustomView(this);
    view_bg->setObjectName("view_bg");
    btn_openfile = new kit::MyButton(view_bg);
    btn_openproject = new kit::MyButton(view_bg);
    wnd_split = new kit::MySplitView(Qt::Horizontal, view_bg);
    // The holder's parent is view_bg, not the splitter: a child of the splitter would become one
    // more pane in the row.
    wnd_sync = new kit::MyCustomView(wnd_split->parentWidget());
    btn_menu = new kit::MyButton(view_bg);
    timer.setParent(this);
    connect(&timer, &QTimer::timeout, this, &StitchWindow::fireTimer);
}

StitchWindow::~StitchWindow() {
    // The subscriptions go before the export is stopped, so the page is no longer listening while
    // it is being torn down.
    tokens_.clear();
    if (player && player->getRec()) {
        // The export belongs to the player: ask it to stop and wait for its end.
        player->setRec(false);
        player->waitForRec();
    }
    upload_.reset();
}

// The order matters: changeLayout ends in constrainSplitPosition, which uses all three panes
// unchecked, so they are created first. Observers are added near the end, when the menu and the
// panes they reach exist.
void StitchWindow::awakeFromNib() {
    // Panes: source and preview in the split view, the sync pane in its own holder.
    view_source = StitchSourceWindow::create(wnd_split);
    view_source->setDelegate(this);
    view_stitch = StitchPreviewWindow::create(wnd_split);
    view_stitch->setDelegate(this);
    wnd_split->addWidget(view_source);
    wnd_split->addWidget(view_stitch);
    view_sync = StitchSyncWindow::create(wnd_sync);
    view_sync->setGeometry(
        kit::MyLayout::toWidgetRect(QRectF(0, 0, tableDataSync[0].width, tableDataSync[0].height)));
    wnd_sync->setBGColor(QColor::fromRgbF(0, 0, 0, 1));
    wnd_sync->hide();

    place(wnd_split, QRectF(QPointF(0, 0), QSizeF(view_bg->size())));
    wnd_split->hide();
    connect(wnd_split, &QSplitter::splitterMoved, this,
            [this](int position, int) { constrainSplitPosition(position); });
    // Must be set before changeLayout below, which places the panes from this stored value.
    divider = kInitialDivider;

    view_bg->awakeFromNib();
    view_bg->setAlignCenter(true);
    view_bg->setImage(view_bg->loadImage(layout->getImageNeme(0)));
    view_bg->setDropEnable(true);
    view_bg->show();

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    // row is the index of the button's image in the layout table; row 0 is the background picture,
    // so the buttons start at 1.
    const struct {
        kit::MyButton* button;
        int row;
        const char* key;
    } kButtons[] = {
        {btn_openfile, 1, "STR_Open_Files"},
        {btn_openproject, 2, "STR_Open_Project"},
        {btn_menu, 3, "STR_File"},
    };
    for (const auto& b : kButtons) {
        b.button->setMyCtrlButtonStrFontFontsizeColor(
            layout->getImageNeme(b.row), kit::KitStrings::localized(b.key), fonts.getFontRegular(),
            kButtonFontSize, Qt::white);
    }
    btn_openfile->setObjectName("btn_openfile");
    btn_openproject->setObjectName("btn_openproject");
    btn_menu->setObjectName("btn_menu");
    btn_menu->hide();
    connect(btn_openfile, &QAbstractButton::clicked, this, [this] { onBtnOpenFile(btn_openfile); });
    connect(btn_openproject, &QAbstractButton::clicked, this,
            [this] { onBtnProject(btn_openproject); });
    connect(btn_menu, &QAbstractButton::clicked, this, [this] { onBtnMenu(btn_menu); });
    // The workspace covers the two large buttons when shown.
    wnd_split->raise();
    wnd_sync->raise();
    // Raised last, so the menu button ends above both the split view and the sync holder.
    btn_menu->raise();

    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedBrowser);
    changeLayout(false);
    bEnlarge = false;

    _menuWnd = std::make_unique<StitchMenuWindow>(this);
    _menuWnd->setDelegate(this);
    observe();
    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedBrowser);
}

// Each observer copies what it needs out of the notification before the hop, because the reference
// may not outlive the post. Sender addresses are kept only to be compared, never to be followed.
void StitchWindow::observe() {
    using platform::Notification;
    platform::NotificationCenter& nc = platform::NotificationCenter::defaultCenter();
    const auto onMain = [this](std::function<void(StitchWindow*)> work) {
        kit::runOnMainThread(this, std::move(work));
    };
    tokens_.push_back(
        nc.addObserver(media::MSG_MyAVPlayerOpen, nullptr, [onMain](const Notification& n) {
            const int slot = static_cast<int>(n.userInfo.get(media::key::kNo).toInt());
            // The second argument is worked out on the main thread and is true only for slot 0
            // holding a panorama; slot 1 passes false even beside a panorama.
            onMain(
                [slot](StitchWindow* w) { w->fileOpen(slot, w->slot0IsPanorama() && slot == 0); });
        }));
    tokens_.push_back(nc.addObserver(
        media::MSG_MyAVPlayerSearch, nullptr,
        [onMain](const Notification&) { onMain([](StitchWindow* w) { w->searchResult(); }); }));
    tokens_.push_back(
        nc.addObserver(media::MSG_MyAVPlayerRecStop, nullptr, [onMain](const Notification& n) {
            const void* from = n.object;
            // The sender is compared when the work runs, so a notice from a player that has been
            // replaced in the meantime is ignored as well.
            onMain([from](StitchWindow* w) {
                if (w->player && from == w->player.get()) {
                    w->outcome_.recStop();
                }
            });
        }));
    tokens_.push_back(
        nc.addObserver(media::MSG_MyAVPlayerRecFail, nullptr, [onMain](const Notification& n) {
            const void* from = n.object;
            const int64_t code = n.userInfo.get(media::key::kErrorCode).toInt();
            onMain([from, code](StitchWindow* w) {
                if (w->player && from == w->player.get()) {
                    w->outcome_.recFail(code);
                }
            });
        }));
    tokens_.push_back(
        nc.addObserver(media::MSG_MyAVPlayerRecCancel, nullptr, [onMain](const Notification& n) {
            const void* from = n.object;
            onMain([from](StitchWindow* w) { w->recCancelFrom(from); });
        }));
    // The panel posts these from inside its own button action, which must not see the panel go:
    // they are handled on a later pass.
    const auto later = [this](std::function<void(StitchWindow*)> work) {
        // The QPointer turns null when the page is destroyed, so work still queued then is
        // skipped.
        platform::MainQueue::async([guard = QPointer<StitchWindow>(this), work = std::move(work)] {
            if (guard) {
                work(guard.data());
            }
        });
    };
    tokens_.push_back(
        nc.addObserver(media::MSG_MyAVPlayerRecFinished, nullptr, [later](const Notification& n) {
            const void* from = n.object;
            later([from](StitchWindow* w) { w->recFinishedFrom(from); });
        }));
    tokens_.push_back(
        nc.addObserver(kit::MSG_MyMultiUploaded, nullptr, [later](const Notification& n) {
            const void* from = n.object;
            later([from](StitchWindow* w) { w->uploadPanelClosedFrom(from); });
        }));
    tokens_.push_back(
        nc.addObserver(output::MSG_MyEffectClosed, nullptr, [onMain](const Notification&) {
            // Let go on a later pass: the dialog is still inside its own post.
            onMain([](StitchWindow* w) {
                platform::MainQueue::async([guard = QPointer<StitchWindow>(w)] {
                    // closeDialogs may have dropped the dialog before this pass, so it is tested
                    // again here.
                    if (guard && guard->effectDlg) {
                        guard->effectDlg->panel()->hide();
                        guard->effectDlg.reset();
                    }
                });
            });
        }));
    tokens_.push_back(nc.addObserver(kit::MSG_MyDropFile, nullptr, [onMain](const Notification& n) {
        const void* from = n.object;
        QStringList files;
        // A value that is not a list gives null here; files then stays empty and the drop is
        // ignored below.
        if (const platform::Value::Array* list = n.userInfo.get(kit::kKeyFiles).array()) {
            for (const platform::Value& v : *list) {
                files << QString::fromStdString(v.toString());
            }
        }
        onMain([from, files](StitchWindow* w) {
            // Other pages' views post drops too; only this page's targets count.
            if (!files.isEmpty() && w->isOwnDropTarget(from)) {
                w->onDropFile(files);
            }
        });
    }));
    tokens_.push_back(nc.addObserver(kit::MSG_MyChangedTAB, nullptr, [onMain](const Notification&) {
        onMain([](StitchWindow* w) {
            w->closeMenu();
            // The player is shared with the other tabs: the page empties even after a failed save.
            if (w->workspaceShown_ && !w->onBtnExit(nullptr)) {
                w->leaveWorkspace();
            }
        });
    }));
    for (std::string_view name : {viewer::MSG_MyMouseDown, kit::MSG_WindowFull}) {
        tokens_.push_back(nc.addObserver(name, nullptr, [onMain](const Notification&) {
            onMain([](StitchWindow* w) { w->closeMenu(); });
        }));
    }
}

// More than a getter: each call also runs initColor on the preview and makes the player release
// its project file, so it must not be used just to read the name.
QString StitchWindow::getID() {
    if (view_stitch) {
        view_stitch->initColor();
    }
    if (player) {
        player->releaseProjectFile();
    }
    return QStringLiteral("StitchWindow");
}

void StitchWindow::setPlayer(std::shared_ptr<media::MyAVPlayer> p) {
    player = std::move(p);
    view_stitch->setPlayer(player);
    view_sync->setPlayer(player);
    view_source->setPlayer(player);
}

// ---- Layout ----

void StitchWindow::changeLayout(bool fullPlayer) {
    // Stored before anything is placed, because constrainSplitPosition reads it to choose the
    // divider and the frames.
    bEnlarge = fullPlayer;
    if (fullPlayer) {
        closeMenu();
    }
    view_stitch->setFullscreen(fullPlayer);
    // isHidden reads the split view's own flag, not whether its parents are on screen. On the
    // empty page it is hidden, and the sync pane must then stay hidden too.
    if (!wnd_split->isHidden()) {
        displayManualSyncWindow(!fullPlayer);
    }
    layoutPage();
}

void StitchWindow::layoutPage() {
    // The background is sized first, since the split view takes its area from view_bg and not from
    // the page.
    place(view_bg, QRectF(QPointF(0, 0), QSizeF(size())));
    const StitchEmptyPageFrames frames = stitchEmptyPageFrames(QSizeF(size()));
    place(btn_openfile, frames.openFile);
    place(btn_openproject, frames.openProject);
    place(btn_menu, frames.menu);
    place(wnd_split, QRectF(QPointF(0, 0), QSizeF(view_bg->size())));
    moveDivider();
    update();
}

void StitchWindow::moveDivider() {
    constrainSplitPosition(divider);
}

// Takes a wished divider position, lets stitchDivider limit it by the source pane's maximum and
// the page state, then places every pane from the result. The return value is the accepted
// position, which can differ from the proposed one.
double StitchWindow::constrainSplitPosition(double proposed) {
    // Reset on each pass, so the divider comes back once stitchDivider no longer asks for it to be
    // hidden.
    wnd_split->setHiddenDivider(false);
    const double limit = view_source->getMaxSplit();
    const StitchDivider d = stitchDivider(proposed, slot0IsPanorama(), bEnlarge, limit);
    if (d.hidden) {
        wnd_split->setHiddenDivider(true);
    }
    // The accepted position is kept, not the proposed one, so moveDivider later repeats a layout
    // that has already been limited.
    divider = d.position;
    const StitchWorkspaceFrames f = stitchWorkspaceFrames(
        QRectF(QPointF(0, 0), QSizeF(view_bg->size())), divider, view_sync->height(),
        !wnd_sync->isHidden(), bEnlarge, wnd_split->width(), wnd_split->dividerThickness());
    place(wnd_sync, f.sync);
    place(wnd_split, f.split);
    const QRect source = kit::MyLayout::toWidgetRect(f.source);
    const QRect preview = kit::MyLayout::toWidgetRect(f.preview);
    wnd_split->setSizes({source.width(), preview.width()});
    // setSizes on a horizontal splitter gives widths only, so the heights are set here, before the
    // panes lay out their own contents.
    view_source->resize(source.width(), source.height());
    view_stitch->resize(preview.width(), preview.height());
    view_source->changeLayout();
    view_stitch->changeLayout();
    // The pane fills its holder, hence the origin 0, 0. The height given here is also what the
    // next pass reads from view_sync->height().
    view_sync->setGeometry(kit::MyLayout::toWidgetRect(QRectF(QPointF(0, 0), f.sync.size())));
    view_sync->changeLayout();
    platform::MainQueue::async([guard = QPointer<StitchWindow>(this)] {
        if (guard) {
            guard->wnd_split->update();
            guard->wnd_sync->update();
        }
    });
    return divider;
}

// Switches between the empty page and the workspace. The sync holder is shown without looking at
// the clips; displayManualSyncWindow makes that choice. No pane is placed here, so a layout call
// has to follow.
void StitchWindow::openSplitSyncWindow(bool show) {
    workspaceShown_ = show;
    wnd_sync->setVisible(show);
    wnd_split->setVisible(show);
    btn_menu->setVisible(show);
    if (show) {
        // The null pixmap takes away the start picture, leaving plain grey behind the panes; the
        // other branch loads it again.
        view_bg->setImage(QPixmap());
        view_bg->setBGColor(kWorkspaceGrey);
    } else {
        view_bg->setBGColor(Qt::transparent);
        view_bg->setImage(view_bg->loadImage(layout->getImageNeme(0)));
    }
    view_bg->update();
}

void StitchWindow::displayManualSyncWindow(bool show) {
    // Only slot 0 decides: a photo or a panorama there keeps the pane hidden even when show is
    // true, as does a missing player.
    const bool visible = show && player && !slot0IsPanorama() && player->isMovie(0);
    wnd_sync->setVisible(visible);
    // Comes after setVisible because the frames depend on whether the sync holder is hidden.
    moveDivider();
}

void StitchWindow::setFullscreen(bool) {
    closeMenu();
}

// The menu gets its screen position once, when it opens, so it would stay behind when the window
// moves.
void StitchWindow::moveWindow() {
    closeMenu();
}

// ---- Menu ----

void StitchWindow::closeMenu() {
    if (_menuWnd) {
        _menuWnd->close();
    }
}

void StitchWindow::onBtnMenu(QObject*) {
    // Read before closeMenu, which would otherwise make it false each time, and a second click
    // would reopen the menu instead of closing it.
    const bool wasVisible = _menuWnd->isVisible();
    closeMenu();
    if (wasVisible) {
        return;
    }
    QScreen* screen =
        window()->screen() != nullptr ? window()->screen() : QApplication::primaryScreen();
    const QRect screenQt = screen != nullptr ? screen->geometry() : kit::primaryScreenQt();
    const QRect visible = screen != nullptr ? screen->availableGeometry() : screenQt;
    // The middle of the button's lower edge.
    const QPoint anchorQt =
        btn_menu->mapToGlobal(QPoint(btn_menu->width() / 2, btn_menu->height()));
    // The anchor and the visible area are converted against the same screen rectangle, so both
    // share one origin on a second monitor too.
    _menuWnd->setPositionScreen(kit::yUpFromQtPoint(anchorQt, screenQt),
                                kit::yUpFromQtRect(visible, screenQt), screenQt);
}

// The menu closes before the action, so it does not lie over a dialog the action opens. Results
// are dropped: a save or exit that fails leaves the workspace as it is, unlike a tab change, which
// empties the page anyway. An unknown tag does nothing and still returns true.
bool StitchWindow::clickedButtonInMenu(long tag) {
    closeMenu();
    switch (tag) {
        case 0:
            onBtnOpenFile(nullptr);
            break;
        case 1:
            onBtnProject(nullptr);
            break;
        case 2:
            (void)onBtnSave(nullptr);
            break;
        case 3:
            (void)onBtnSaveAs(nullptr);
            break;
        case 4:
            (void)onBtnExit(nullptr);
            break;
        default:
            break;
    }
    return true;
}

// ---- Dialogs ----

void StitchWindow::StitchPreviewWindowOnBtnEffect(StitchPreviewWindow*, QObject*) {
    closeMenu();
    if (!effectDlg) {
        effectDlg =
            std::make_unique<output::EffectDialog>(player, mainWindowFrame().toRect(), this);
    }
    effectDlg->showWindow();
}

void StitchWindow::StitchPreviewWindowOnBtnCalib(StitchPreviewWindow*, QObject*) {
    closeMenu();
    // Built on first use and shown again after that. observe has no closing notice for this
    // dialog, unlike the effect dialog.
    if (!calibDlg) {
        calibDlg = std::make_unique<CalibDialog>(player, mainWindowFrame().toRect(), this);
    }
    calibDlg->showWindow();
}

// Each dialog takes the player when it is built, so dropping both makes the next opening use the
// current player.
void StitchWindow::closeDialogs() {
    if (effectDlg) {
        effectDlg->panel()->hide();
        effectDlg.reset();
    }
    if (calibDlg) {
        calibDlg->panel()->hide();
        calibDlg.reset();
    }
}

// ---- Shared steps ----

QRectF StitchWindow::pageAreaOnScreen() const {
    return QRectF(QPointF(view_bg->mapToGlobal(QPoint(0, 0))), QSizeF(view_bg->size()));
}

// frameGeometry includes the title bar and borders, and for a top-level window it is already in
// screen coordinates.
QRectF StitchWindow::mainWindowFrame() const {
    return QRectF(window()->frameGeometry());
}

// The panel is reused while it exists, so progress and output file are set anew on each call, or
// the last run's values would show. The returned reference is good only until hiddenMaskLoading.
kit::MaskController& StitchWindow::showPanel(int type, const QString& outputFile) {
    if (!maskdlg) {
        maskdlg = std::make_unique<kit::MaskController>(window());
    }
    maskdlg->showWindow();
    maskdlg->setupDlgFrame(type, mainWindowFrame());
    maskdlg->setProgress(0);
    maskdlg->setOutputFile(outputFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(outputFile));
    return *maskdlg;
}

void StitchWindow::hiddenMaskLoading() {
    if (maskdlg) {
        maskdlg->close();
        maskdlg.reset();
    }
}

// No name posts the notice without the file key, while an empty name posts the key with an empty
// text, so a receiver can tell the two apart.
void StitchWindow::sendProjectFile(const std::optional<QString>& name) {
    platform::Dictionary info;
    if (name) {
        info.set(kit::kKeyProjectFile, name->toStdString());
    }
    platform::NotificationCenter::defaultCenter().post(kit::MSG_ProjectFile, this, info);
}

// key is looked up here, so callers pass a string key and not finished text. overPage puts the
// warning over the page area instead of the whole window.
void StitchWindow::warn(const QString& key, const std::optional<QString>& file, bool overPage) {
    kit::WarningDialog::displayWaringWideMessageFile(
        overPage ? pageAreaOnScreen() : mainWindowFrame(), true, kit::KitStrings::localized(key),
        file, this);
}

void StitchWindow::startTimer(TimerUse use, int ms, bool repeating) {
    cancelTimer();
    // Set after cancelTimer, which resets it to None; in the other order the timeout would do
    // nothing.
    timerUse_ = use;
    timer.setSingleShot(!repeating);
    timer.start(ms);
}

void StitchWindow::cancelTimer() {
    timer.stop();
    timerUse_ = TimerUse::None;
}

void StitchWindow::fireTimer() {
    // The use is not cleared after firing, because a repeating timer needs it for its next tick. A
    // value other than None therefore does not prove that the timer is still running.
    const TimerUse use = timerUse_;
    switch (use) {
        case TimerUse::Drop:
            timerDropFile();
            break;
        case TimerUse::Audio:
            timerAudioSync();
            break;
        case TimerUse::None:
            break;
    }
}

void StitchWindow::windowActive() {
    QWidget* w = window();
    QApplication::setActiveWindow(w);
    w->raise();
    w->activateWindow();
}

// False also when there is no player, which lets the first layout run before setPlayer.
bool StitchWindow::slot0IsPanorama() const {
    return player && player->getUnfoldMode(0) == media::MyAVPlayer::kStitchedPanoramaUnfold;
}

}  // namespace workspace
