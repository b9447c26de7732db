// Which page the content area shows, the player's binding, and the title bar's three tools.

#include <QFileInfo>
#include <QUrl>

#include "kit/KitStrings.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/FileURL.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "shell/AppDelegate.h"

namespace shell {

namespace {

// User-info keys the double-click handlers read. A missing date or neighbour value falls back to a
// default, while a missing URL or FilePathInfo ends its handler early.
constexpr const char* kKeyURL = "URL";
constexpr const char* kKeyDate = "Date";
// Carries bits, not a plain yes or no: msgMultiDVDoubleClick tests 0x01 and 0x10 separately.
constexpr const char* kKeyNeighbor = "hasNeighborFile";
constexpr const char* kKeyFilePathInfo = "FilePathInfo";
constexpr const char* kKeyFileName = "FileName";
constexpr const char* kMsgAddThumbnail = "MyMultiAddThumbnail";

}  // namespace

// Decides how msgMultiDoubleClick opens a file: true takes the asynchronous movie path, false the
// immediate image path. QFileInfo::suffix gives only the text after the last dot, so "a.b.MP4"
// yields "MP4".
bool AppDelegate::isMovie(const QString& path) {
    const QString ext = QFileInfo(path).suffix();
    return ext == "mp4" || ext == "MP4";
}

// iTab takes the requested tab at once, whereas shownTab_ changes only in a branch that really
// brings its page up, so the two can differ. A notification without a tab value becomes kTabNone
// and falls through to the default branch, which leaves the page alone.
void AppDelegate::msgChangedTAB(const platform::Notification& note) {
    iTab = static_cast<int>(note.userInfo.get(kit::kKeyTAB).toInt(kit::kTabNone));
    hiddenMaskLoading();
    // Until the browser page exists only iTab is recorded. The branches below use the window and
    // the other pages without checks of their own, so they rely on this test.
    if (_view_multi == nullptr) {
        return;
    }
    switch (iTab) {
        case kit::kTabStitch:
            if (_wifi) {
                _wifi->WiFiStopLiveview();
            }
            _view_stitch->setPlayer(_player.get());
            _wnd_main->setViewFocus(_view_stitch->getID());
            shownTab_ = kit::kTabStitch;
            break;
        case kit::kTabWiFi:
            if (_wifi) {
                _wifi->WiFiCancelThumbnail(true);
            }
            _wnd_main->setViewFocus(_view_wifi->getID());
            shownTab_ = kit::kTabWiFi;
            // A camera name of 0 counts as no camera: the tab is still shown, but with the warning
            // and mask instead of live view.
            if (_view_wifi->getWifiCameraName() != 0) {
                setLiveviewStart(_view_wifi->getWifiViewData());
            } else {
                showConnectionWarningThenMask();
            }
            break;
        case kit::kTabPlayback:
            // While the camera is recording, the switch is handed to waitForCameraThenPlayback and
            // the old page stays: iTab already says Playback, shownTab_ does not. With
            // completingPlayback_ set the test is skipped, so the switch goes through whatever the
            // recording status says.
            if (!completingPlayback_ && _view_wifi->getRecodingStatus()) {
                waitForCameraThenPlayback();
                break;
            }
            if (_wifi) {
                _wifi->WiFiStopLiveview();
            }
            _view_single->setPlayer(_player.get());
            _wnd_main->setViewFocus(_view_multi->getID());
            shownTab_ = kit::kTabPlayback;
            _view_multi->reroadFileListFromWifi();
            break;
        default:
            break;
    }
}

// The warning call blocks in a modal loop, during which the user may change tabs or a camera may
// connect. The mask is therefore decided from the state after the dialog closes. If the user has
// moved to Playback meanwhile, iTab no longer matches and no mask is laid over that page.
void AppDelegate::showConnectionWarningThenMask() {
    // Reports keep arriving inside the dialog's modal loop: a second loss shows no second box.
    if (warningUp_) {
        return;
    }
    if (services_.displayWarning) {
        warningUp_ = true;
        services_.displayWarning(windowFrame());
        warningUp_ = false;
    }
    // Reports kept arriving while the dialog was up: look again.
    if (iTab == kit::kTabWiFi && _view_wifi->getWifiCameraName() == 0) {
        showMaskLoading();
    }
}

void AppDelegate::msgMultiDoubleClick(const platform::Notification& note) {
    const platform::Value& urlValue = note.userInfo.get(kKeyURL);
    if (urlValue.isNull() || _player == nullptr) {
        return;
    }
    const QUrl url(QString::fromStdString(urlValue.toString()));
    // A URL that is not a local file leaves the path empty, which ends in the warning below
    // without the player being asked to open anything.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const int64_t date = note.userInfo.get(kKeyDate).toInt(0);
    const int64_t neighbours = note.userInfo.get(kKeyNeighbor).toInt(0);
    const QString name = url.fileName();
    // The one ending for both image and movie opens. It captures its values by copy because for a
    // movie it can run after this handler has returned, when the notification may be gone.
    const auto opened = [this, date, neighbours, name](bool ok) {
        if (!ok) {
            services_.warn(windowFrame(),
                           kit::KitStrings::localized("STR_Unsupported_or_Invalid_File"), name);
            return;
        }
        // Set only after a successful open and on index 0, the index the file was opened at. This
        // comes before the tab check, so the player's data matches its file even when the viewer
        // is not brought up.
        _player->setTimeStampIndex(date, 0);
        _player->setNeighborFileIndex(neighbours, 0);
        if (iTab != kit::kTabPlayback) {
            return;  // the user has left the Playback tab while the movie opened
        }
        _wnd_main->setViewFocus(_view_single->getID());
        _view_single->notifyOpenFile();
    };
    if (path.isEmpty()) {
        opened(false);
        return;
    }
    const std::string local = path.toStdString();
    if (!isMovie(path)) {
        opened(_player->openImageIndex(local, 0));
        return;
    }
    // The movie opens off the main thread; the viewer is shown once it has.
    _player->openFileIndexAsync(local, 0, [opened, life = std::weak_ptr<int>(life_)](bool ok) {
        if (!life.expired()) {
            opened(ok);
        }
    });
}

void AppDelegate::msgMultiDVDoubleClick(const platform::Notification& note) {
    const platform::Dictionary* info = note.userInfo.get(kKeyFilePathInfo).dictionary();
    if (info == nullptr || _view_single_wifi == nullptr) {
        return;
    }
    // Without a link no screennail is requested, but the viewer still opens with the file's
    // details.
    if (_wifi) {
        _wifi->WiFiGetScreennail(*info);
    }
    _wnd_main->setViewFocus(_view_single_wifi->getID());
    const int64_t neighbours = note.userInfo.get(kKeyNeighbor).toInt(0);
    // The neighbour value is split into two flags: 0x01 means a previous file and 0x10 a next one,
    // so 0x11 (17) sets both and 0x10 (16) only the next. The optical axis goes by address, so the
    // page can see later changes to it; wifiOpticalAxis must stay in place while the page holds
    // that pointer.
    _view_single_wifi->setFileInfoFilenameDatePrevNextCamNameOpticalAxis(
        *info, QString::fromStdString(note.userInfo.get(kKeyFileName).toString()),
        note.userInfo.get(kKeyDate), (neighbours & 0x01) != 0, (neighbours & 0x10) != 0,
        _view_wifi->getWifiCameraName(), &wifiOpticalAxis);
}

void AppDelegate::msgBackFromSingle(const platform::Notification&) {
    if (_view_multi != nullptr) {
        _wnd_main->setViewFocus(_view_multi->getID());
    }
}

void AppDelegate::msgNotifyRecording(const platform::Notification& note) {
    _wnd_tab->disableTabChange(note.userInfo.get(kit::kKeyRecording).toBool());
}

void AppDelegate::msgSelectNextFile(const platform::Notification& note) {
    if (_view_multi != nullptr) {
        _view_multi->selectNextFile(note);
    }
}

void AppDelegate::msgSelectPrevFile(const platform::Notification& note) {
    if (_view_multi != nullptr) {
        _view_multi->selectPrevFile(note);
    }
}

void AppDelegate::msgDeleteCurrentFile(const platform::Notification& note) {
    if (_view_multi != nullptr) {
        _view_multi->deleteCurrentFile(note);
    }
}

// ---- tools --------------------------------------------------------------------------------

void AppDelegate::msgAbout() {
    if (services_.about) {
        services_.about(windowFrame());
    }
}

// The service's result picks the outcome: -1 warns that saving failed, 1 with an output announces
// the new file, and anything else ends quietly.
void AppDelegate::msgMerge() {
    if (!services_.merge) {
        return;
    }
    const auto [result, output] = services_.merge(windowFrame());
    if (result == -1) {
        // The output is turned into a path if it can be, otherwise its text is used as it stands.
        // With no output the warning carries an empty name.
        const std::string path =
            output ? platform::FileURL::toPath(*output).value_or(*output) : std::string();
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        services_.warn(windowFrame(), kit::KitStrings::localized("STR_Save_Failed"), name);
        return;
    }
    if (result != 1 || !output) {
        return;
    }
    // The URL is copied into the closure because the local result is gone when the wait ends. The
    // weak pointer stops the post if the delegate was destroyed in between.
    platform::MainQueue::after(
        kMergeAddWait, [this, url = *output, life = std::weak_ptr<int>(life_)] {
            if (life.expired()) {
                return;
            }
            platform::Dictionary info;
            info.set(media::key::kOutputURL, platform::Value(url));
            platform::NotificationCenter::defaultCenter().post(kMsgAddThumbnail, this, info);
        });
}

void AppDelegate::msgSNS() {
    if (services_.accounts) {
        services_.accounts(windowFrame());
    }
}

}  // namespace shell
