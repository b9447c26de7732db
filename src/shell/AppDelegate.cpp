// Start-up, the main window and termination.

#include "shell/AppDelegate.h"

#include <QApplication>
#include <QScreen>

#include "kit/BlockedButtonStandIn.h"
#include "kit/PowerAssertion.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "media/MyAVPlayer.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "shell/StartupDefaults.h"

namespace shell {

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

}  // namespace

// Only the widgets exist after construction. The caller then runs awakeFromNib() and
// applicationDidFinishLaunching() in that order, because the launch dereferences the player that
// awakeFromNib() creates.
AppDelegate::AppDelegate(ShellServices services) : services_(std::move(services)) {
    buildWindow();
}

AppDelegate::~AppDelegate() {
    // Does nothing if termination has already run, since terminated_ guards it. It has to come
    // before the pages are freed, because it takes down the live feed, which holds a raw pointer
    // to the live page.
    applicationWillTerminate();
    // Unregistering comes next, so no notification can reach a handler that would use a page freed
    // below.
    tokens_.clear();
    installation_.reset();
    _weldlg.reset();
    // The pages' views belong to the window; the page objects go first.
    _view_multi.reset();
    _view_single.reset();
    _view_wifi.reset();
    _view_single_wifi.reset();
    _view_stitch.reset();
    delete _window;
}

void AppDelegate::buildWindow() {
    _window = new QWidget(nullptr, Qt::FramelessWindowHint);
    _window->setObjectName("MainWindow");
    _window->setWindowTitle("ZELMAR Sphere Studio");
    _window->resize(kWidth, kHeight);
    _wnd_title = new MyTitleBar(QRectF(0, 0, kWidth, kTitleHeight), _window);
    _wnd_tab = new MyTabView(QRectF(0, kTitleHeight, kWidth, kTabHeight), _window);
    _wnd_main = new MyMainScreen(_window);
    _wnd_main->setGeometry(0, static_cast<int>(kTitleHeight + kTabHeight), kWidth,
                           static_cast<int>(kHeight - kTitleHeight - kTabHeight));
    // The close button still takes a click while a modal box blocks the window.
    new kit::BlockedButtonStandIn(_wnd_title->barTitle()->btnClose);
}

void AppDelegate::awakeFromNib() {
    // The window stays hidden (not transparent: there may be no compositor) until ready.
    installation_ = std::make_unique<kit::AppDelegateSeam::Installation>(this);
    if (services_.showSplash) {
        _weldlg = std::make_unique<kit::welcomController>(nullptr);
        _weldlg->showWindow();
        _weldlg->setupDlg(services_.splashHold);
    }
    _player = std::make_unique<media::MyAVPlayer>();
    _lastPoint.reset();
    _wnd_tab->setDelegate(this);
    _bFullWindow = false;
    _bFullPlayer = false;
    _bReqWaitWifiComp = false;
    wifiOpticalAxis.Yaw.deno = 0;
}

void AppDelegate::applicationDidFinishLaunching() {
    assertionHeld_ = kit::setStandByDisable();
    setNotificationRoutine();
    StartupDefaults::checkCurrentURL(*_player);
    StartupDefaults::checkLensTypeDefault(*_player);
    _window->resize(kWidth, kHeight);

    const PageContext context{_player.get(), _wnd_main->size()};
    // The glue is made even when there is no makeLink, so the frame sink can be set below without
    // a check. _wifi then stays null, and the code that sends to the camera tests it first.
    glue_ = std::make_shared<CameraLinkGlue>(this, this);
    if (services_.makeLink) {
        _wifi = services_.makeLink(glue_);
    }
    _view_multi = services_.pages.browser(context);
    _view_single = services_.pages.viewer(context);
    _view_wifi = services_.pages.live(context);
    _view_single_wifi = services_.pages.cameraFile(context);
    _view_stitch = services_.pages.stitch(context);
    for (ModePage* page : pagesInOrder()) {
        _wnd_main->setViewItemViewOwner(page->getID(), page, this);
    }
    _wnd_main->setViewFocus(_view_multi->getID());
    iTab = kit::kTabPlayback;
    _view_single->setPlayer(_player.get());
    _view_single_wifi->setPlayer(_player.get());
    _view_multi->setWifiInterface(_wifi);
    // The feed keeps a raw pointer to the live page, and the sink below keeps a raw pointer to the
    // feed, so neither may outlive what it points to.
    liveFeed_ = std::make_unique<camerapages::LiveFrameFeed>(
        _window, [page = _view_wifi.get()](const platform::PixelBufferRef& frame) {
            page->setImage(frame);
        });
    glue_->setFrameSink([feed = liveFeed_.get()](const uint8_t* bytes, uint64_t size) {
        feed->offer(bytes, size);
    });
    // Made last. While adapter_ is null, the hide, full-screen and mouse handlers return at once
    // and windowFrame() uses the widget's own geometry.
    adapter_ = new WindowAdapter(_window, this);
}

std::vector<ModePage*> AppDelegate::pagesInOrder() const {
    return {_view_multi.get(), _view_single.get(), _view_wifi.get(), _view_single_wifi.get(),
            _view_stitch.get()};
}

void AppDelegate::subviewDidLoad(int bit) {
    // The window appears once, on the call that completes the set. A repeated bit leaves _loadView
    // unchanged, and a repeat after completion returns on wasReady.
    const bool wasReady = _loadView == kit::kSubviewLoadedAll;
    _loadView |= bit;
    if (wasReady || _loadView != kit::kSubviewLoadedAll) {
        return;
    }
    _window->show();
    if (_weldlg) {
        _weldlg->close();
        _weldlg.reset();
    }
}

void AppDelegate::setNotificationRoutine() {
    auto& center = platform::NotificationCenter::defaultCenter();
    using Note = platform::Notification;
    // Both helpers register for any sender (null object) and keep the token in tokens_; dropping
    // the token ends the registration. Handlers that care about the sender compare note.object
    // themselves.
    const auto add = [&](std::string_view name, auto handler) {
        tokens_.push_back(center.addObserver(
            name, nullptr, [this, handler](const Note& note) { (this->*handler)(note); }));
    };
    const auto addPlain = [&](std::string_view name, void (AppDelegate::*handler)()) {
        tokens_.push_back(center.addObserver(name, nullptr,
                                             [this, handler](const Note&) { (this->*handler)(); }));
    };
    addPlain(kit::MSG_WindowHide, &AppDelegate::msgHide);
    addPlain(kit::MSG_WindowFull, &AppDelegate::msgFull);
    add(kit::MSG_PlayerFull, &AppDelegate::msgFullPlayer);
    addPlain(kit::MSG_WindowClose, &AppDelegate::msgWindowClose);
    addPlain(kit::MSG_OpenAbout, &AppDelegate::msgAbout);
    addPlain(kit::MSG_OpenMarge, &AppDelegate::msgMerge);
    addPlain(kit::MSG_OpenSNSSetting, &AppDelegate::msgSNS);
    add(kit::MSG_MouseDragged, &AppDelegate::msgMouseDragged);
    add(kit::MSG_MouseDownTitleBar, &AppDelegate::msgMouseDown);
    add(kit::MSG_MyChangedTAB, &AppDelegate::msgChangedTAB);
    add("MyMultiDoubleClick", &AppDelegate::msgMultiDoubleClick);
    add("MyMultiDVDoubleClick", &AppDelegate::msgMultiDVDoubleClick);
    add(kit::MSG_MyBackFromSingle, &AppDelegate::msgBackFromSingle);
    add(kit::MSG_MyViewerOSDRecording, &AppDelegate::msgNotifyRecording);
    add(kit::MSG_MyViewerSelectNext, &AppDelegate::msgSelectNextFile);
    add(kit::MSG_MyViewerSelectPrev, &AppDelegate::msgSelectPrevFile);
    add(kit::MSG_MyViewerDeleteCurrent, &AppDelegate::msgDeleteCurrentFile);
    add("WifiWinUpdateParam", &AppDelegate::msgUpdateWifiParam);
    add("WifiWinRecCommand", &AppDelegate::msgWifiRecCommand);
    add("MyWiFiDownload", &AppDelegate::msgWifiDownload);
    add(kit::MSG_MyWiFiDownloadCancel, &AppDelegate::msgWifiDownloadCancel);
}

QRectF AppDelegate::windowFrame() const {
    return adapter_ != nullptr ? adapter_->frame() : QRectF(_window->frameGeometry());
}

// ---- layout -------------------------------------------------------------------------------

void AppDelegate::changeLayout() {
    // Works from the current window size and the bars' own heights. At 800 by 600 with bars of 32
    // and 28 the main screen gets (0, 60, 800, 540); with the player full the bars are hidden and
    // it gets (0, 0, 800, 600).
    const double w = _window->width();
    const double h = _window->height();
    const double ht = _wnd_title->height();
    const double hb = _wnd_tab->height();
    _wnd_title->setFrame(QRectF(0, 0, w, ht));
    _wnd_tab->setFrame(QRectF(0, ht, w, hb));
    if (_bFullPlayer) {
        _wnd_title->hide();
        _wnd_tab->hide();
        _wnd_main->setGeometry(0, 0, static_cast<int>(w), static_cast<int>(h));
    } else {
        _wnd_title->show();
        _wnd_tab->show();
        _wnd_main->setGeometry(0, static_cast<int>(ht + hb), static_cast<int>(w),
                               static_cast<int>(h - ht - hb));
    }
    for (ModePage* page : pagesInOrder()) {
        if (page != nullptr) {
            page->view()->resize(_wnd_main->size());
        }
    }
    // A second loop, so that every view has its new size before the first page arranges its
    // contents.
    for (ModePage* page : pagesInOrder()) {
        if (page != nullptr) {
            page->changeLayout(_bFullPlayer);
        }
    }
}

void AppDelegate::windowDidResize() {
    changeLayout();
    if (maskdlg) {
        maskdlg->moveWindow(windowFrame());
    }
}

void AppDelegate::windowWillMove() {
    if (maskdlg) {
        maskdlg->moveWindow(windowFrame());
    }
}

void AppDelegate::windowDidMove() {
    if (maskdlg) {
        maskdlg->moveWindow(windowFrame());
    }
    if (_view_single == nullptr) {
        return;
    }
    _view_single->moveWindow();
    _view_single_wifi->moveWindow();
    _view_stitch->moveWindow();
    _view_wifi->moveWindow();
}

void AppDelegate::windowWillEnterFullScreen() {
    if (_view_single == nullptr) {
        return;
    }
    _view_single->setFullscreen(true);
    _view_single_wifi->setFullscreen(true);
    _view_wifi->setFullscreen(true);
    _view_stitch->setFullscreen(true);
}

void AppDelegate::windowDidEnterFullScreen() {
    // _bFullWindow follows the window's own callbacks and not the toggle request, so code that
    // runs between the two still sees the old state.
    _bFullWindow = true;
    changeLayout();
}

void AppDelegate::windowWillExitFullScreen() {}

void AppDelegate::windowDidExitFullScreen() {
    _bFullWindow = false;
    changeLayout();
    if (_view_single == nullptr) {
        return;
    }
    _view_single->setFullscreen(false);
    _view_single_wifi->setFullscreen(false);
    _view_wifi->setFullscreen(false);
    _view_stitch->setFullscreen(false);
    // Second half of a hide asked for in full screen: msgHide() runs again, now with _bFullWindow
    // false, so it clears the request and minimizes.
    if (_reqMinimanize) {
        msgHide();
    }
}

void AppDelegate::msgFull() {
    if (adapter_ == nullptr) {
        return;
    }
    adapter_->toggleFullScreen();
}

void AppDelegate::msgHide() {
    if (adapter_ == nullptr) {
        return;
    }
    // A full-screen window is not minimized directly. The request is noted and full screen is
    // left; windowDidExitFullScreen() then finishes it.
    if (_bFullWindow) {
        _reqMinimanize = true;
        adapter_->toggleFullScreen();
        return;
    }
    _reqMinimanize = false;
    adapter_->minimize();
}

void AppDelegate::msgFullPlayer(const platform::Notification& note) {
    if (adapter_ == nullptr) {
        return;
    }
    _bFullPlayer = note.userInfo.get(kit::kKeyModePlayerFull).toBool();
    if (_bFullPlayer) {
        // Remembers whether the window was already full screen. From a normal window the value is
        // false: the toggle enters full screen, windowDidEnterFullScreen() does the layout, and a
        // second toggle later restores the normal window. From a full-screen window it is true,
        // and only the bars go and come back through changeLayout().
        backupFullWindow = _bFullWindow;
        if (_bFullWindow) {
            changeLayout();
        } else {
            adapter_->toggleFullScreen();
        }
        return;
    }
    if (backupFullWindow) {
        changeLayout();
    } else {
        adapter_->toggleFullScreen();
    }
}

void AppDelegate::msgMouseDown(const platform::Notification& note) {
    if (adapter_ == nullptr) {
        return;
    }
    if (note.object == _wnd_title.data()) {
        _lastPoint = kit::posFromValue(note.userInfo.get(kit::kKeyPOS));
        // If the system takes over the move, the point is dropped, and msgMouseDragged() then
        // ignores the drag instead of moving the window a second time.
        if (adapter_->startSystemMove()) {
            _lastPoint.reset();
        }
    }
    _view_single->mouseDownInOtherRect();
    _view_single_wifi->mouseDownInOtherRect();
    _view_wifi->mouseDownInOtherRect();
}

void AppDelegate::msgMouseDragged(const platform::Notification& note) {
    if (adapter_ == nullptr) {
        return;
    }
    if (note.object != _wnd_title.data()) {
        return;
    }
    const auto pos = kit::posFromValue(note.userInfo.get(kit::kKeyPOS));
    if (!pos || !_lastPoint) {
        return;
    }
    // Moves by the step since the last event: from (100, 100) to (110, 95) shifts the window by
    // (10, -5). The new point then becomes the base of the next step.
    adapter_->moveBy(*pos - *_lastPoint);
    _lastPoint = pos;
}

// ---- closing ------------------------------------------------------------------------------

void AppDelegate::msgWindowClose() {
    if (QApplication::activeModalWidget() != nullptr) {
        closeAfterBoxes_ = true;
        return;
    }
    msgClose();
}

void AppDelegate::windowDidEndModalBoxes() {
    if (!closeAfterBoxes_) {
        return;
    }
    // A later turn: the code that ran the box may open the next one at once.
    platform::MainQueue::async([this, life = std::weak_ptr<int>(life_)] {
        // Everything is tested again, since a turn of the queue has passed. life comes first
        // because the other tests read members of an object that may be gone. If another box is
        // open the request stays set, and the end of that box tries again.
        if (life.expired() || !closeAfterBoxes_ || quitRequested_ ||
            QApplication::activeModalWidget() != nullptr) {
            return;
        }
        // Cleared first, so a refusal by the stitching page ends this request and the user has to
        // close again.
        closeAfterBoxes_ = false;
        msgClose();
    });
}

void AppDelegate::msgClose() {
    if (iTab == kit::kTabStitch && _view_stitch != nullptr && !_view_stitch->onBtnExit()) {
        platform::Log::line(
            "the stitching page could not save its work; the program keeps running");
        return;
    }
    // Set before quit(), so a close still queued by windowDidEndModalBoxes() does nothing.
    quitRequested_ = true;
    QCoreApplication::quit();
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) {
        return;
    }
    terminated_ = true;
    hiddenMaskLoading();
    if (_player) {
        // An export running on its own thread is stopped and joined.
        _player->setRec(false);
        _player->waitForRec();
    }
    if (_wifi) {
        // Live view is stopped while the link is still there, then the delegate is taken away, so
        // the link has nobody to report to while it is released.
        _wifi->WiFiStopLiveview();
        _wifi->setDelegate({});
        // Released here, on the main thread: the link's destructor joins its own queue.
        _wifi.reset();
    }
    if (glue_) {
        // The sink points into liveFeed_, so it has to be emptied before the feed is reset.
        glue_->setFrameSink({});
    }
    liveFeed_.reset();
    if (assertionHeld_) {
        (void)kit::setStandByEnable();
        assertionHeld_ = false;
    }
}

}  // namespace shell
