#pragma once
// The spine of the program: starts everything in order, owns the shared player, the camera
// link and the five mode pages, lays out, moves and resizes the frameless main window, routes
// the pages' notifications to one another and glues the camera link to the camera pages.
// Main thread only. The camera link reaches it through CameraLinkGlue, which continues every
// report here asynchronously.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/interface/WiFiInterface.h"
#include "camera/interface/WiFiLensCalibration.h"
#include "camerapages/LiveFrameFeed.h"
#include "kit/AppDelegateSeam.h"
#include "kit/MaskController.h"
#include "kit/ShellNotifications.h"
#include "kit/welcomController.h"
#include "platform/NotificationCenter.h"
#include "shell/CameraLinkEvents.h"
#include "shell/CameraLinkGlue.h"
#include "shell/DownloadRun.h"
#include "shell/DownloadRunHost.h"
#include "shell/LiveViewRow.h"
#include "shell/MyMainScreen.h"
#include "shell/MyTabView.h"
#include "shell/MyTitleBar.h"
#include "shell/PageFactory.h"
#include "shell/ShellServices.h"
#include "shell/WindowAdapter.h"
#include "shell/WindowAdapterDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace shell {

class AppDelegate : public QObject,
                    public kit::AppDelegateSeam,
                    public WindowAdapterDelegate,
                    public CameraLinkEvents,
                    public DownloadRunHost {
    Q_OBJECT

public:
    static constexpr double kTitleHeight = 32;
    static constexpr double kTabHeight = 28;
    static constexpr std::chrono::milliseconds kLoadingWait{15000};
    static constexpr std::chrono::milliseconds kPlaybackWaitDual{5000};
    // How long a camera's report of a stored photo or a finished recording is waited for.
    static constexpr std::chrono::milliseconds kCameraReportWait{10000};
    static constexpr std::chrono::milliseconds kMergeAddWait{3000};

    explicit AppDelegate(ShellServices services);
    ~AppDelegate() override;

    // The main interface file's wake, then the launch (the camera link and the pages).
    void awakeFromNib();
    void applicationDidFinishLaunching();
    // Joins exports, stops live view, releases the camera link and the assertion.
    void applicationWillTerminate();

    void subviewDidLoad(int bit) override;

    // The window: hidden until every page has loaded.
    QWidget* window() const { return _window; }
    MyTitleBar* wnd_title() const { return _wnd_title; }
    MyTabView* wnd_tab() const { return _wnd_tab; }
    MyMainScreen* wnd_main() const { return _wnd_main; }
    WindowAdapter* windowAdapter() const { return adapter_; }
    media::MyAVPlayer* player() const { return _player.get(); }
    const std::shared_ptr<WiFiInterface>& wifi() const { return _wifi; }
    int loadView() const { return _loadView; }
    int currentTab() const { return iTab; }
    bool waitsForCamera() const { return _bReqWaitWifiComp; }
    bool isFullWindow() const { return _bFullWindow; }
    bool isFullPlayer() const { return _bFullPlayer; }
    const _OpticalAxis_t& opticalAxis() const { return wifiOpticalAxis; }
    kit::MaskController* mask() const { return maskdlg; }
    const DownloadRun& downloads() const { return downloads_; }
    bool quitRequested() const { return quitRequested_; }
    bool closeWaitsForBoxes() const { return closeAfterBoxes_; }

    BrowserPage* browserPage() const { return _view_multi.get(); }
    ViewerPage* viewerPage() const { return _view_single.get(); }
    LivePage* livePage() const { return _view_wifi.get(); }
    CameraFilePage* cameraFilePage() const { return _view_single_wifi.get(); }
    StitchPage* stitchPage() const { return _view_stitch.get(); }

    // Layout and window handling.
    void changeLayout();
    void windowWillEnterFullScreen() override;
    void windowDidEnterFullScreen() override;
    void windowWillExitFullScreen() override;
    void windowDidExitFullScreen() override;
    void windowDidResize() override;
    void windowWillMove() override;
    void windowDidMove() override;
    void windowDidEndModalBoxes() override;

    // Closing through the title bar (or SIGTERM): the Stitch page's exit first on tab 2.
    void msgClose();
    // The title bar's close: while a modal box is up it waits until the last box has ended (the
    // box's question stays the user's to answer), then closes.
    void msgWindowClose();

    // Camera glue, public for the tab routing and its tests.
    void setLiveviewStart(const LiveViewRow& row);
    void setLiveviewMode(const LiveViewRow& row);
    void sendWifiDisConnected();
    void resendChangedTAB();
    void showMaskLoading();
    void hiddenMaskLoading();
    void timerWifiLoadingHandler();

    // CameraLinkEvents.
    void linkConnect(bool connected, int64_t camera) override;
    void linkDisconnect() override;
    void linkStatus(uint32_t movieSeconds, uint32_t stills, uint32_t storage) override;
    void linkStillCapture(bool ok, int64_t code) override;
    void linkStartRec(bool recording, int64_t code) override;
    void linkScreennail(const platform::PixelBufferRef& image) override;
    void linkState(int32_t code, int32_t notify) override;
    void linkFile(uint64_t transfer, WiFiFileOutcome outcome) override;
    void linkFileProgress(uint64_t transfer, uint64_t received, uint64_t total) override;
    void linkLastFile(const std::optional<platform::Dictionary>& info) override;
    void linkLensCalib(const _OpticalAxis_t& axis) override;

    // DownloadRunHost.
    uint64_t fetchFile(const std::string& path, const platform::Dictionary& info) override;
    void cancelFile() override;
    bool hasPanel() const override { return maskdlg != nullptr; }
    void makePanel() override;
    void showDownloadPanel(const QString& fileName) override;
    void setPanelProgress(double progress) override;
    void setPanelComplete() override;
    void closePanel() override;
    void warnSaveFailed() override;

    // "mp4" or "MP4" exactly.
    static bool isMovie(const QString& path);

    // The frame the modal boxes are placed over (global coordinates).
    QRectF windowFrame() const;

private:
    void buildWindow();
    void setNotificationRoutine();
    template <class Page>
    void registerPage(Page* page);
    QRectF contentFrame() const;
    std::vector<ModePage*> pagesInOrder() const;
    void showConnectionWarningThenMask();
    // A Playback switch that waits for the camera's report: the page in front stays, and so
    // does the bar; the report, the camera's failure answer, its loss or a time-out ends it.
    void waitForCameraThenPlayback();
    // Posts "MyChangedTAB" 0 that completes a waiting Playback switch, the bar on Playback.
    void postPlaybackSwitch();
    // The still-complete report of a photo the camera took is awaited for a time.
    void awaitStillComplete();

    // Handlers.
    void msgHide();
    void msgFull();
    void msgFullPlayer(const platform::Notification& note);
    void msgAbout();
    void msgMerge();
    void msgSNS();
    void msgMouseDragged(const platform::Notification& note);
    void msgMouseDown(const platform::Notification& note);
    void msgChangedTAB(const platform::Notification& note);
    void msgMultiDoubleClick(const platform::Notification& note);
    void msgMultiDVDoubleClick(const platform::Notification& note);
    void msgBackFromSingle(const platform::Notification& note);
    void msgNotifyRecording(const platform::Notification& note);
    void msgSelectNextFile(const platform::Notification& note);
    void msgSelectPrevFile(const platform::Notification& note);
    void msgDeleteCurrentFile(const platform::Notification& note);
    void msgUpdateWifiParam(const platform::Notification& note);
    void msgWifiRecCommand(const platform::Notification& note);
    void msgWifiDownload(const platform::Notification& note);
    void msgWifiDownloadCancel(const platform::Notification& note);

    ShellServices services_;

    int _loadView = 0;
    std::optional<QPointF> _lastPoint;
    std::unique_ptr<BrowserPage> _view_multi;
    std::unique_ptr<ViewerPage> _view_single;
    std::unique_ptr<LivePage> _view_wifi;
    std::unique_ptr<CameraFilePage> _view_single_wifi;
    std::unique_ptr<StitchPage> _view_stitch;
    int iTab = 0;
    std::unique_ptr<kit::welcomController> _weldlg;
    QPointer<kit::MaskController> maskdlg;
    std::shared_ptr<CameraLinkGlue> glue_;
    std::unique_ptr<camerapages::LiveFrameFeed> liveFeed_;  // frames to the live-view page
    std::shared_ptr<WiFiInterface> _wifi;
    std::unique_ptr<media::MyAVPlayer> _player;
    bool _bReqWaitWifiComp = false;
    bool completingPlayback_ = false;
    int shownTab_ = kit::kTabPlayback;     // the tab of the page in front
    uint64_t playbackWaitGeneration_ = 0;  // a new wait or its end ends the last time-out
    uint64_t stillReportGeneration_ = 0;   // the report, a new photo or a loss ends the wait
    bool warningUp_ = false;  // the connection-failed dialog runs (its modal loop serves reports)
                              // // the shell's own repost: the switch is done, not waited
    bool _bFullWindow = false;
    bool _bFullPlayer = false;
    bool backupFullWindow = false;
    uint64_t loadingTimerGeneration_ = 0;  // _timerWifiLoading: a new start or a stop ends it
    bool loadingTimerRunning_ = false;
    bool _reqMinimanize = false;
    std::optional<LiveViewRow> _sentWifiViewData;
    _OpticalAxis_t wifiOpticalAxis{};
    bool assertionHeld_ = false;
    bool quitRequested_ = false;
    bool closeAfterBoxes_ = false;  // the title bar's close came while a box was up
    bool terminated_ = false;

    QWidget* _window = nullptr;  // owned (deleted in the destructor, after the pages)
    QPointer<MyTitleBar> _wnd_title;
    QPointer<MyTabView> _wnd_tab;
    QPointer<MyMainScreen> _wnd_main;
    WindowAdapter* adapter_ = nullptr;

    DownloadRun downloads_{this};
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::unique_ptr<kit::AppDelegateSeam::Installation> installation_;
    std::vector<platform::NotificationCenter::Token> tokens_;  // last: unregistered first
};

}  // namespace shell
