#pragma once
// The Stitch tab's page: the empty page with Open Files and Open Project, and the workspace of
// source, preview and sync panes with its File menu. It carries one stitching job: choosing or
// dropping sources, projects (open, save, save as), audio alignment, the effect and calibration
// dialogs, the export through the player and the upload afterwards, and leaving the work.
// Thread rule: main thread. The player's notifications arrive on its threads; each handler reads
// what it needs there and carries the rest to the main thread. The export runs on the player's
// own thread; the page only asks the player to cancel it and waits for its end when it goes.

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/MaskController.h"
#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MySplitView.h"
#include "kit/MyViewController.h"
#include "platform/NotificationCenter.h"
#include "workspace/StitchExportOutcome.h"
#include "workspace/StitchMenuWindowDelegate.h"
#include "workspace/StitchPreviewWindowDelegate.h"
#include "workspace/StitchSourceWindowDelegate.h"

namespace media {
class MyAVPlayer;
}
namespace output {
class EffectDialog;
}

namespace workspace {

class CalibDialog;
class InputDialog;
class StitchMenuWindow;
class StitchPreviewWindow;
class StitchSourceWindow;
class StitchSyncWindow;
class StitchUploadFlow;

class StitchWindow : public kit::MyViewController,
                     public StitchSourceWindowDelegate,
                     public StitchPreviewWindowDelegate,
                     public StitchMenuWindowDelegate {
    Q_OBJECT

public:
    static constexpr int kTableRows = 4;
    static constexpr double kInitialDivider = 200.0;
    static constexpr int kDropDelayMs = 100;
    static constexpr int kAudioDelayMs = 1500;
    static constexpr int kProductNumber = 3;
    // Progress panel types of the page.
    static constexpr int kPanelBusy = 0;
    static constexpr int kPanelExport = 1;
    static constexpr int kPanelUploadFacebook = 4;
    static constexpr int kPanelUploadYouTube = 5;

    // The page at `frame` (its view loads at once and reports readiness bit 2).
    static StitchWindow* create(const QRect& frame, QWidget* parent = nullptr);
    explicit StitchWindow(QWidget* parent);
    // A running export is cancelled through the player and waited for.
    ~StitchWindow() override;

    // Answers "StitchWindow"; resets the preview's colours and releases the player's project.
    QString getID();
    void setPlayer(std::shared_ptr<media::MyAVPlayer> player);
    void changeLayout(bool fullPlayer);
    void setFullscreen(bool on);
    void moveWindow();

    // Leaves the workspace, asking first whether to save edited or unsaved work. False when the
    // user asked to save and nothing was saved (a failed save or a cancelled panel).
    bool onBtnExit(QObject* sender);
    void onBtnOpenFile(QObject* sender);
    void onBtnProject(QObject* sender);
    void onBtnMenu(QObject* sender);
    // True when the project was written.
    bool onBtnSave(QObject* sender);
    bool onBtnSaveAs(QObject* sender);
    void openProject(const QString& path);

    // The split view's answer to a proposed divider position; lays the panes out.
    double constrainSplitPosition(double proposed);

    bool clickedButtonInMenu(long tag) override;
    void StitchSourceWindowOnBtnAudio(StitchSourceWindow* pane, kit::MyButton* sender) override;
    void StitchPreviewWindowOnBtnOutput(StitchPreviewWindow* pane, QObject* sender) override;
    void StitchPreviewWindowOnBtnEffect(StitchPreviewWindow* pane, QObject* sender) override;
    void StitchPreviewWindowOnBtnCalib(StitchPreviewWindow* pane, QObject* sender) override;

    // The page's parts (tests and the shell's tools read them).
    kit::MyCustomView* background() const { return view_bg; }
    kit::MySplitView* splitView() const { return wnd_split; }
    kit::MyCustomView* syncHolder() const { return wnd_sync; }
    kit::MyButton* openFileButton() const { return btn_openfile; }
    kit::MyButton* openProjectButton() const { return btn_openproject; }
    kit::MyButton* menuButton() const { return btn_menu; }
    StitchSourceWindow* sourcePane() const { return view_source; }
    StitchPreviewWindow* previewPane() const { return view_stitch; }
    StitchSyncWindow* syncPane() const { return view_sync; }
    StitchMenuWindow* menu() const { return _menuWnd.get(); }
    InputDialog* inputDialog() const { return inputDlg.get(); }
    kit::MaskController* progressPanel() const { return maskdlg.get(); }
    output::EffectDialog* effectDialog() const { return effectDlg.get(); }
    CalibDialog* calibDialog() const { return calibDlg.get(); }
    const StitchExportOutcome& exportOutcome() const { return outcome_; }
    double dividerPosition() const { return divider; }
    bool isWorkspaceShown() const { return workspaceShown_; }
    // An upload was started and has not ended, failed or been stopped.
    bool isUploading() const;
    bool isOpening() const { return bOpenFile; }
    bool isTimerPending() const { return timer.isActive(); }
    const std::array<QString, 2>& openURLs() const { return _openURL; }
    // The panel's place on screen: the page's area, and the main window's frame.
    QRectF pageAreaOnScreen() const;
    QRectF mainWindowFrame() const;
    // The drop timer's and the alignment timer's firing (tests run them at once).
    void fireTimer();

private:
    enum class TimerUse { None, Drop, Audio };

    void awakeFromNib();
    void observe();
    void layoutPage();
    void openSplitSyncWindow(bool show);
    void displayManualSyncWindow(bool show);
    void moveDivider();
    void closeMenu();

    // Open flows.
    bool openSource(const QString& path, int slot, bool movie);
    void openChosenSources();
    void fileOpen(int slot, bool panorama);
    void reopenPreviousProject(const QString& previous);
    void onDropFile(const QStringList& files);
    void timerDropFile();
    bool isOwnDropTarget(const void* object) const;
    bool confirmLeavingWork();

    // Save and leave.
    bool saveTo(const QString& path);
    bool askToSave();
    void leaveWorkspace();

    // Export and upload.
    bool recStart();
    bool recImageStart();
    void finishedREC(bool mayUpload);
    void recFinishedFrom(const void* sender);
    void recCancelFrom(const void* sender);
    void uploadPanelClosedFrom(const void* sender);
    void timerAudioSync();
    void searchResult();
    void closeDialogs();

    kit::MaskController& showPanel(int type, const QString& outputFile);
    void hiddenMaskLoading();
    void sendProjectFile(const std::optional<QString>& name);
    void warn(const QString& key, const std::optional<QString>& file, bool overPage = false);
    void startTimer(TimerUse use, int ms, bool repeating);
    void cancelTimer();
    void windowActive();
    bool slot0IsPanorama() const;

    std::shared_ptr<media::MyAVPlayer> player;
    std::unique_ptr<kit::MyLayout> layout;
    std::unique_ptr<InputDialog> inputDlg;
    std::unique_ptr<StitchMenuWindow> _menuWnd;
    std::array<QString, 2> _openURL;
    int iReload = 0;
    bool bOpenFile = false;
    int32_t iFileCount = 0;
    std::unique_ptr<kit::MaskController> maskdlg;
    StitchSourceWindow* view_source = nullptr;
    StitchPreviewWindow* view_stitch = nullptr;
    StitchSyncWindow* view_sync = nullptr;
    std::unique_ptr<output::EffectDialog> effectDlg;
    std::unique_ptr<CalibDialog> calibDlg;
    double divider = kInitialDivider;
    bool bEnlarge = false;
    QTimer timer;
    TimerUse timerUse_ = TimerUse::None;
    QStringList parrFiles;
    int iCountDrop = 0;
    bool workspaceShown_ = false;
    bool searchPending_ = false;

    kit::MyCustomView* view_bg = nullptr;
    kit::MySplitView* wnd_split = nullptr;
    kit::MyCustomView* wnd_sync = nullptr;
    kit::MyButton* btn_openfile = nullptr;
    kit::MyButton* btn_openproject = nullptr;
    kit::MyButton* btn_menu = nullptr;

    StitchExportOutcome outcome_;
    std::shared_ptr<StitchUploadFlow> upload_;

    // Last: they unregister first.
    std::vector<platform::NotificationCenter::Token> tokens_;
};

}  // namespace workspace
