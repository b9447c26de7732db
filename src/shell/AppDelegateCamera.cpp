// The camera link's glue: command sequences, connection and loss, the loading mask, the
// camera's state reports and the downloads.

#include <QFileInfo>
#include <QUrl>

#include "kit/KitStrings.h"
#include "kit/ShellNotifications.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "shell/AppDelegate.h"
#include "shell/LiveViewCommands.h"

namespace shell {

namespace {

constexpr int kMaskTypeBusy = 0;
constexpr int kMaskTypeDownload = 3;
constexpr int32_t kNotifyCardFull = 21;
constexpr int32_t kNotifyStillComplete = 42;
constexpr int32_t kNotifyRecComplete = 43;
constexpr int32_t kNotifySlowCard = 48;
// The shell also gives this code itself when no still-complete report comes. It is not 0, so
// linkState() handles it as a failed photo.
constexpr int32_t kResultTimeout = 9;  // time-out or connection lost

void queueSequence(WiFiInterface& wifi, const std::vector<WifiSeqCmd>& commands) {
    for (const WifiSeqCmd& c : commands) {
        wifi.WifiAddSequenceCommandParam1Param2SuffixWait(c.commandID(), c.param1(), c.param2(),
                                                          c.suffixWait());
    }
    if (!commands.empty()) {
        wifi.WifiStartSequenceCommand();
    }
}

}  // namespace

void AppDelegate::setLiveviewStart(const LiveViewRow& row) {
    if (_wifi) {
        queueSequence(*_wifi, LiveViewCommands::startSequence(row));
    }
    _sentWifiViewData = row;
}

void AppDelegate::setLiveviewMode(const LiveViewRow& row) {
    if (_wifi) {
        // Builds the change from the new row and the last one stored, which is empty until a first
        // row has been set. setLiveviewStart() needs no earlier row.
        queueSequence(*_wifi, LiveViewCommands::changeSequence(row, _sentWifiViewData));
    }
    _sentWifiViewData = row;
}

void AppDelegate::msgUpdateWifiParam(const platform::Notification&) {
    if (_view_wifi != nullptr) {
        setLiveviewMode(_view_wifi->getWifiViewData());
    }
}

void AppDelegate::msgWifiRecCommand(const platform::Notification& note) {
    if (!_wifi) {
        return;
    }
    switch (note.userInfo.get("WifiRecCommand").toInt(-1)) {
        case 0:
            _wifi->WiFiStartRec();
            break;
        case 1:
            _wifi->WiFiStopRec();
            break;
        case 2:
            _wifi->WiFiStillCapture();
            break;
        default:
            break;
    }
}

// ---- connection ---------------------------------------------------------------------------

void AppDelegate::linkConnect(bool connected, int64_t camera) {
    if (!connected) {
        sendWifiDisConnected();
        return;
    }
    // 0 is the value that sendWifiDisConnected() gives the page for no camera, so it cannot name a
    // connected one.
    if (camera == 0) {
        platform::Log::line("camera link: a connect report named no camera; ignored");
        return;
    }
    platform::NotificationCenter::defaultCenter().post(
        kit::MSG_MyWiFiConnected, this,
        platform::Dictionary{{std::string(kit::kKeyCameraName), camera}});
    if (_wifi) {
        _wifi->WifiGetDSCVersion();
        _wifi->WifiGetLensCalib();
    }
    // A repeated report for the camera the page already has ends here, so it does not restart live
    // view. The version and calibration requests above are still sent again.
    if (_view_wifi == nullptr || camera == _view_wifi->getWifiCameraName()) {
        return;
    }
    // The page gets the address of the member. linkLensCalib() later overwrites that same object
    // and calls opticalAxisChanged().
    _view_wifi->setWifiCameraNameOpticalAxis(camera, &wifiOpticalAxis);
    hiddenMaskLoading();
    if (services_.closeWarning) {
        services_.closeWarning();
    }
    if (iTab == kit::kTabWiFi) {
        setLiveviewStart(_view_wifi->getWifiViewData());
    }
}

void AppDelegate::linkDisconnect() {
    sendWifiDisConnected();
}

void AppDelegate::sendWifiDisConnected() {
    wifiOpticalAxis.Yaw.deno = 0;
    if (_view_wifi != nullptr) {
        _view_wifi->setWifiCameraNameOpticalAxis(0, &wifiOpticalAxis);
    }
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyWiFiDisConnected, this);
    // No report can come from a lost camera: the page's reset above ended its photo, and a
    // waiting Playback switch ends now.
    ++stillReportGeneration_;
    if (_bReqWaitWifiComp) {
        postPlaybackSwitch();
    }
    // Tested after the waiting switch above, which may have taken the shell off this tab. On other
    // tabs the loss brings up no warning here.
    if (iTab != kit::kTabWiFi || _view_wifi == nullptr) {
        return;
    }
    if (_wifi) {
        _wifi->WiFiStopLiveview();
    }
    showConnectionWarningThenMask();
}

// ---- loading mask -------------------------------------------------------------------------

void AppDelegate::makePanel() {
    // An existing panel is reused. The loading mask and the download panel share maskdlg, so only
    // one of them is up at a time.
    if (!maskdlg) {
        maskdlg = new kit::MaskController(_window);
    }
}

void AppDelegate::showMaskLoading() {
    makePanel();
    // Each start takes a new number and hiddenMaskLoading() raises it again, so an old timer can
    // tell it is out of date. A start that gets 1 and is then hidden (2) finds 1 != 2 after 15
    // seconds and does nothing.
    const uint64_t generation = ++loadingTimerGeneration_;
    loadingTimerRunning_ = true;
    platform::MainQueue::after(kLoadingWait, [this, generation, life = std::weak_ptr<int>(life_)] {
        // life is tested before the members, because the callback may run after this object is
        // gone.
        if (!life.expired() && generation == loadingTimerGeneration_ && loadingTimerRunning_) {
            timerWifiLoadingHandler();
        }
    });
    // setTop() keeps the bottom edge: for a window at y 100 and 600 high, the mask starts at 160
    // and is 540 high.
    QRectF frame = windowFrame();
    // Over the content area only: the title and tab bars stay usable.
    frame.setTop(frame.top() + kTitleHeight + kTabHeight);
    maskdlg->showWindow();
    maskdlg->setupDlgFrame(kMaskTypeBusy, frame);
}

void AppDelegate::hiddenMaskLoading() {
    ++loadingTimerGeneration_;
    loadingTimerRunning_ = false;
    // Closes whatever panel maskdlg holds, the download panel included.
    closePanel();
}

void AppDelegate::timerWifiLoadingHandler() {
    hiddenMaskLoading();
    showConnectionWarningThenMask();
}

void AppDelegate::closePanel() {
    if (maskdlg) {
        maskdlg->close();
        // Deletion is left to the event loop, so a call from within the panel's own handlers does
        // not free it while it runs. maskdlg is cleared at once, and makePanel() can build a new
        // panel straight away.
        maskdlg->deleteLater();
        maskdlg = nullptr;
    }
}

// ---- reports ------------------------------------------------------------------------------

void AppDelegate::linkStatus(uint32_t movieSeconds, uint32_t stills, uint32_t storage) {
    if (_view_wifi != nullptr) {
        _view_wifi->setCameraFreeSpaceStill(movieSeconds, stills);
        _view_wifi->setCameraCardStatus(storage);
    }
}

void AppDelegate::linkStillCapture(bool, int64_t code) {
    if (_view_wifi == nullptr) {
        return;
    }
    _view_wifi->notifyStillStatus(code);
    // The bool is not used; the code decides. 0 means that the completion report is still to come
    // through linkState(), so a time-out is set for it.
    if (code == 0) {
        awaitStillComplete();
    } else if (_bReqWaitWifiComp) {
        postPlaybackSwitch();  // the photo failed: no report of it will come
    }
}

void AppDelegate::awaitStillComplete() {
    // A camera that lost its report would leave the page's shutter off and its toast up.
    const uint64_t generation = ++stillReportGeneration_;
    platform::MainQueue::after(
        kCameraReportWait, [this, generation, life = std::weak_ptr<int>(life_)] {
            if (life.expired() || generation != stillReportGeneration_) {
                return;
            }
            platform::Log::line("camera link: no still-complete report came; the photo ends");
            // Goes through the normal report path, so the page ends its photo and a waiting
            // Playback switch goes on as well.
            linkState(kResultTimeout, kNotifyStillComplete);
        });
}

void AppDelegate::linkStartRec(bool recording, int64_t code) {
    if (_view_wifi != nullptr) {
        _view_wifi->notifyRecStatusError(recording, code);
    }
}

void AppDelegate::linkScreennail(const platform::PixelBufferRef& image) {
    if (_view_single_wifi != nullptr) {
        _view_single_wifi->setImage(image);
    }
}

void AppDelegate::linkLastFile(const std::optional<platform::Dictionary>& info) {
    if (_view_wifi == nullptr) {
        return;
    }
    std::optional<QString> name;
    if (info) {
        // Only the last part of the path is passed on: a path ending in "100/A.JPG" gives "A.JPG".
        // Without info the name stays empty and the photo still completes with code 0.
        name = QFileInfo(QString::fromStdString(info->get("QFFileInfoAcsPathKey").toString()))
                   .fileName();
    }
    _view_wifi->notifyStillCompleteFile(0, name);
}

void AppDelegate::linkLensCalib(const _OpticalAxis_t& axis) {
    wifiOpticalAxis = axis;
    if (_view_wifi != nullptr) {
        _view_wifi->opticalAxisChanged();
        _view_single_wifi->opticalAxisChanged();
    }
}

void AppDelegate::linkState(int32_t code, int32_t notify) {
    if (_view_wifi == nullptr) {
        return;
    }
    switch (notify) {
        case kNotifyCardFull:
            _view_wifi->notifyDiskFull(code);
            break;
        case kNotifySlowCard:
            _view_wifi->notifySlowCard(code);
            break;
        case kNotifyRecComplete:
            _view_wifi->notifyRecComplete(code);
            resendChangedTAB();
            break;
        case kNotifyStillComplete:
            ++stillReportGeneration_;
            // For the dual camera the name of the photo is fetched first, and linkLastFile() then
            // tells the page. With a Playback switch waiting, with no link, on a failure or for
            // other cameras the page is told at once, without a name.
            if (code == 0 && _view_wifi->getWifiCameraName() == LiveViewCommands::kCameraDual &&
                !_bReqWaitWifiComp && _wifi) {
                _wifi->WiFiGetLastFile();
            } else {
                _view_wifi->notifyStillCompleteFile(code, std::nullopt);
            }
            resendChangedTAB();
            break;
        default:
            break;
    }
}

void AppDelegate::resendChangedTAB() {
    if (!_bReqWaitWifiComp) {
        return;
    }
    const auto post = [this] {
        if (!_bReqWaitWifiComp) {
            return;  // the camera was lost meanwhile and the switch is done
        }
        postPlaybackSwitch();
    };
    if (_view_wifi->getWifiCameraName() == LiveViewCommands::kCameraDual) {
        // The dual camera gets 5 more seconds. The 10-second time-out of
        // waitForCameraThenPlayback() keeps running: a report 7 seconds into the wait would switch
        // at 12, so the time-out switches at 10, and the later call finds the flag cleared.
        platform::MainQueue::after(kPlaybackWaitDual, [post, life = std::weak_ptr<int>(life_)] {
            if (!life.expired()) {
                post();
            }
        });
    } else {
        post();
    }
}

void AppDelegate::waitForCameraThenPlayback() {
    _bReqWaitWifiComp = true;
    // The bar shows the page that stays in front until the switch is done.
    if (_wnd_tab) {
        _wnd_tab->showSelectedTab(shownTab_);
    }
    // The number tells one wait from the next, which the flag alone could not: an old time-out
    // would otherwise end a newer wait early.
    const uint64_t generation = ++playbackWaitGeneration_;
    platform::MainQueue::after(
        kCameraReportWait, [this, generation, life = std::weak_ptr<int>(life_)] {
            if (life.expired() || generation != playbackWaitGeneration_ || !_bReqWaitWifiComp) {
                return;
            }
            platform::Log::line("camera link: the camera did not report its work done; Playback");
            postPlaybackSwitch();
        });
}

void AppDelegate::postPlaybackSwitch() {
    // Cleared before the post, and the handler told not to wait again: the camera's report (or
    // its loss, or the time-out) is what the switch waited for.
    _bReqWaitWifiComp = false;
    ++playbackWaitGeneration_;
    completingPlayback_ = true;
    if (_wnd_tab) {
        _wnd_tab->showSelectedTab(kit::kTabPlayback);
    }
    platform::NotificationCenter::defaultCenter().post(
        kit::MSG_MyChangedTAB, this,
        platform::Dictionary{{std::string(kit::kKeyTAB), kit::kTabPlayback}});
    // The flag covers the post alone, so a later Playback choice by the user can wait again.
    completingPlayback_ = false;
}

// ---- downloads ----------------------------------------------------------------------------

void AppDelegate::msgWifiDownload(const platform::Notification& note) {
    downloads_.request(note.userInfo.get("DownloadData"));
}

void AppDelegate::msgWifiDownloadCancel(const platform::Notification&) {
    downloads_.cancel();
}

void AppDelegate::linkFile(uint64_t transfer, WiFiFileOutcome outcome) {
    downloads_.finished(transfer, outcome);
}

void AppDelegate::linkFileProgress(uint64_t transfer, uint64_t received, uint64_t total) {
    downloads_.progress(transfer, received, total);
}

uint64_t AppDelegate::fetchFile(const std::string& path, const platform::Dictionary& info) {
    // DownloadRun gets the link's transfer number here, and a transfer number again with each
    // report in linkFile() and linkFileProgress(). Without a link the result is 0 and nothing is
    // requested.
    return _wifi ? _wifi->WiFiGetFileSourceInfo(path, info) : 0;
}

void AppDelegate::cancelFile() {
    if (_wifi) {
        _wifi->WiFiGetFileCancel();
    }
}

void AppDelegate::showDownloadPanel(const QString& fileName) {
    // makePanel() has to come first: maskdlg is used without a test here and in the two panel
    // methods below.
    maskdlg->showWindow();
    // Covers the whole window, title and tab bars included, unlike the loading mask.
    maskdlg->setupDlgFrame(kMaskTypeDownload, windowFrame());
    maskdlg->setProgress(0.0);
    maskdlg->setButtonCancel(true);
    // A bare name, not a file URL: the panel's Stop deletes a local output file, and the file
    // there can only be the user's own (the link writes a temporary until the end).
    QUrl name;
    name.setPath(fileName);
    maskdlg->setOutputFile(name);
}

void AppDelegate::setPanelProgress(double progress) {
    maskdlg->setProgress(progress);
}

void AppDelegate::setPanelComplete() {
    maskdlg->setComplete();
}

void AppDelegate::warnSaveFailed() {
    services_.warn(windowFrame(), kit::KitStrings::localized("STR_Save_Failed"), std::nullopt);
}

}  // namespace shell
