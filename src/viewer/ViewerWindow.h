#pragma once
// The single-file viewer page: the toolbar above the 360 view, the view with its overlay, and
// the file set-up that classifies the file in slot 0 of the shared player (source kind) and
// chooses its first projection, direction, colour and aspect. It posts the requests for the
// browser (back, next, previous, delete) and the player-full request, and renders the player's
// export frames through its exporter.
// Thread rule: main thread, except the player's export callbacks, which reach the page through
// its ViewerWindowPlayerDelegate on the export thread; updateOpen and setButtonEnabled move to
// the main thread themselves.

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/AppDelegateSeam.h"
#include "kit/BalloonWindow.h"
#include "kit/BalloonWindowDelegate.h"
#include "kit/ControlDialog.h"
#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyViewController.h"
#include "media/MyAVPlayerDelegate.h"
#include "media/MyGyroData.h"
#include "output/PlayEffectDialog.h"
#include "output/RGBDialog.h"
#include "platform/NotificationCenter.h"
#include "viewer/CinemaEditDialogDelegate.h"
#include "viewer/LensCalibDialog.h"
#include "viewer/LensCalibDialogDelegate.h"
#include "viewer/QtViewTimerSource.h"
#include "viewer/StitchView.h"
#include "viewer/ViewTimerSource.h"
#include "viewer/ViewerBalloonLists.h"
#include "viewer/ViewerOSDFade.h"
#include "viewer/ViewerSteps.h"
#include "viewer/ViewerWindowOSD.h"
#include "viewer/ViewerWindowOSDDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class CinemaEditDialog;
class ViewerPageExporter;
class ViewerWindowPlayerDelegate;

extern const kit::MyLayoutItem tableDataViewer[15];

// Aspect codes of a projection in the normal and the full layout (0 2:1, 1 16:9, 2 4:3, 3 fill).
struct ViewAspect {
    int normal;
    int full;
};
extern const ViewAspect defaultViewAspect[16];

class ViewerWindow : public kit::MyViewController,
                     public kit::ShellPane,
                     public ViewerWindowOSDDelegate,
                     public CinemaEditDialogDelegate,
                     public kit::BalloonWindowDelegate,
                     public kit::ControlDialogDelegate,
                     public output::PlayEffectDialogDelegate,
                     public output::RGBDialogDelegate,
                     public LensCalibDialogDelegate {
    Q_OBJECT

public:
    static constexpr const char* kID = "ViewerWindow";
    static constexpr int kTableRows = 15;
    // Layout rows.
    enum Row {
        kRowBackground = 0,
        kRowBack,
        kRowUnfold,
        kRowView,
        kRowControl,
        kRowWB,
        kRowEffect,
        kRowReset,
        kRowLens,
        kRowCinemaEdit,
        kRowDelete,
        kRowExport,
        kRowOutput,
        kRowSeparator,
        kRowMask
    };
    // Source kinds.
    enum Kind { kKindSquare = 0, kKindPanorama = 1, kKindDualFisheye = 2, kKind169 = 3, kKind43 };
    // Movies at least this many pixels may not play smoothly (above 4096 x 2304).
    static constexpr int32_t kPlaybackLimitPixels = 9437185;

    static ViewerWindow* create(const QRect& frame, QWidget* parent = nullptr);
    // The overlay fade's timers come from the source, which outlives the page; the view draws
    // through the renderer table.
    explicit ViewerWindow(QWidget* parent = nullptr,
                          ViewTimerSource& timers = QtViewTimerSource::shared(),
                          const OcvrApi& api = OcvrApi::real());
    ~ViewerWindow() override;

    // ---- the shell's calls ----
    // Runs the file set-up (once the view has loaded and a player is set) and answers the id.
    QString getID() override;
    // The first call loads the page (readiness bit 4 at both load steps).
    QWidget* view() override;
    void setPlayer(std::shared_ptr<media::MyAVPlayer> player);
    const std::shared_ptr<media::MyAVPlayer>& getPlayer() const { return player; }
    void changeLayout(bool full);
    void setFullscreen(bool on);
    void moveWindow();
    void mouseDownInOtherRect();
    void notifyOpenFile();

    // ---- file set-up, directions and the view record ----
    void initBtnStatus();
    bool checkGyroData(const std::shared_ptr<media::MyGyroData>& data) const;
    void initVRViewModeAlignment(int fileDirection, bool alignment);
    void applyLevelCorrection();
    void initDomeViewModeUnfold(int fileDirection, int unfold);
    void initViewModeByUnfold(int unfold);
    void updateViewModeByUnfold(int unfold);
    int groupUnfoldMode(int unfold) const;
    int getViewAspectSettingsRec(int unfold, bool rec);
    // The arguments are not read: the record comes from the page's state.
    void makeUnfoldDataDirFileAspect(int unfold, int dir, int file, int aspect);
    void makeUnfoldData() { makeUnfoldDataDirFileAspect(unfoldMode, dirMode, currentFile, 0); }
    void updateBtnStatus();
    void setButtonEnabled(bool enabled);
    void initColor();
    void updateOSD();

    // ---- dialogs and the balloon ----
    void closeBalloon();
    void closeControlDialog();
    void closeEffectDialog();
    void closeLensCalibDialog();
    void closeRGBDialog();
    // The dialog closes through the viewer's shared steps; what the page does after it (the
    // target mark, the zoom lock, the keys) runs once its close has settled.
    void closeCinemaEdit();
    // Closes the balloon, the four dialogs and the cinematic edit.
    void msgChangedTAB();

    // ---- toolbar actions ----
    void onBtnBack();
    void onBtnUnfold();
    void onBtnView();
    void onBtnControl();
    void onBtnWB();
    void onBtnEffect();
    void onBtnReset();
    void onBtnLens();
    void onBtnCinemaEdit();
    void onBtnDelete();
    void onBtnExport();

    // ---- the overlay's reports ----
    void ViewerWindowOSDSelectNextFile(ViewerWindowOSD* osd, void* sender) override;
    void ViewerWindowOSDSelectPrevFile(ViewerWindowOSD* osd, void* sender) override;
    void ViewerWindowOSDSetProc(ViewerWindowOSD* osd, bool on) override;
    void ViewerWindowOSDResetProc(ViewerWindowOSD* osd, bool reset) override;
    void ViewerWindowOSDSetPlaying(ViewerWindowOSD* osd, bool playing) override;
    void ViewerWindowOSDSetPlayerFull(ViewerWindowOSD* osd, bool full) override;
    void ViewerWindowOSDOnBtn(ViewerWindowOSD* osd, int code) override;
    void ViewerWindowOSDOnBtnLevelCorrection(ViewerWindowOSD* osd, bool on) override;
    void ViewerWindowOSDSetRecAspectOverride(ViewerWindowOSD* osd, bool aspect,
                                             bool override360) override;
    void ViewerWindowOSDSetTrimKnobMoved(ViewerWindowOSD* osd, bool moved) override;

    // ---- balloon, colour and dialog reports ----
    bool clickedButtonInBalloon(int64_t tag) override;
    void setWBMode(int tag);
    void PlayEffectDialogOnBtnClose(output::PlayEffectDialog* sender, bool close) override;
    void RGBDialogOnBtnClose(output::RGBDialog* sender, bool close) override;
    void ControlDialogOnBtn(kit::ControlDialog* sender, int code) override;
    void ControlDialogOnSlider(kit::ControlDialog* sender, int speed) override;
    void LensCalibDialogOnBtnClose(LensCalibDialog* sender, bool close) override;
    void LensCalibDialogChangePresetRadiusARadiusBStitchPos(LensCalibDialog* sender, int64_t preset,
                                                            double radiusA, double radiusB,
                                                            double stitchPos) override;
    void CinemaEditDialogOnBtnParam(CinemaEditDialog* sender, int code, int param) override;
    QWidget* CinemaEditDialog_AddPointTime(CinemaEditDialog* sender, double seconds) override;
    QWidget* CinemaEditDialog_AddTrackTimeStartTimeEnd(CinemaEditDialog* sender,
                                                       double startSeconds,
                                                       double endSeconds) override;
    void CinemaEditDialog_TrackingTimeStartTimeEnd(CinemaEditDialog* sender, double startSeconds,
                                                   double endSeconds) override;
    void CinemaEditDialog_TrackingTracking(CinemaEditDialog* sender, bool tracking) override;

    // ---- the player's export callbacks (through the adapter) ----
    bool myPlayerWantsPlanarRecFrames(media::MyAVPlayer& player);
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time1,
                                              const platform::PixelBufferRef& buf1,
                                              platform::media::MediaTime time2,
                                              const platform::PixelBufferRef& buf2,
                                              const media::MyAVPlayerAudioRef& audio);
    void myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player,
                                     const platform::PixelBufferRef& buf1,
                                     const platform::PixelBufferRef& buf2);

    // ---- read by tests and the stand-in shell ----
    ViewerWindowOSD* overlay() const { return osd; }
    kit::BalloonWindow* balloon() const { return balloonWnd.get(); }
    kit::ControlDialog* controlDialog() const { return controlDlg.get(); }
    output::PlayEffectDialog* effectDialog() const { return effectDlg.get(); }
    output::RGBDialog* rgbDialog() const { return rgbDlg.get(); }
    LensCalibDialog* lensCalibDialog() const { return lensCalibDlg.get(); }
    const ViewerOSDFade* fade() const { return fade_.get(); }
    const ViewerBalloonLists* balloonLists() const { return lists_.get(); }
    CinemaEditDialog* cinemaEditDialog() const { return cinemaEditDlg; }
    const std::shared_ptr<ViewerWindowPlayerDelegate>& playerDelegate() const {
        return playerDelegate_;
    }
    bool isLoaded() const { return loaded_; }

    // Outlets.
    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyButton> btn_back;
    QPointer<kit::MyButton> btn_unfold;
    QPointer<kit::MyButton> btn_view;
    QPointer<kit::MyButton> btn_control;
    QPointer<kit::MyButton> btn_wb;
    QPointer<kit::MyButton> btn_effect;
    QPointer<kit::MyButton> btn_reset;
    QPointer<kit::MyButton> btn_lens;
    QPointer<kit::MyButton> btn_cinemaedit;
    QPointer<kit::MyButton> btn_del;
    QPointer<kit::MyButton> btn_export;
    QPointer<kit::MyCustomView> img_separator;
    QPointer<kit::MyCustomView> pt_mask;
    QPointer<StitchView> view_output;

    // The page's state, shared by the toolbar actions and the answers to its dialogs.
    bool bFullScreen = false;
    bool bFullPlayer = false;
    bool bShow = false;
    bool bCalib = false;
    bool bRec = false;
    int currentFile = -1;
    int unfoldMode = 0;
    int dirMode = 0;
    // The level-correction state a queued step will apply; empty when none is queued.
    std::optional<bool> pendingLevelCorrection_;
    int wbMode = StitchView::kColorNormal;
    // The projection an export with the forced panorama replaced; 16 while none.
    int savedUnfold = 16;

private:
    void loadView();
    void viewDidLoad();
    void awakeFromNib();
    void setupContents();
    kit::MyButton* makeButton(int row, const char* toolTip, void (ViewerWindow::*action)());
    void observe();
    void updateOpen();
    void tabChangedFrame(const QRectF& rect);
    void showViewDirection(int dir);
    void setUnfoldImage(const char* image);
    void setViewButton(const char* image, bool enabled);
    void layOutOverlay();
    QRectF windowFrame() const;
    void postSelf(std::string_view name);
    // A step of the page's sequence, dropped if the page has gone by then.
    void afterSettling(std::function<void(ViewerWindow&)> step);
    // The view takes the keyboard focus (after a dialog that may have held it closes).
    void takeKeys();
    // The view cleared and the page's panels closed, then the request for the browser.
    void selectNeighbour(std::string_view request);
    bool holdsMovie() const;
    QRectF rowAtX(int row, double x) const;
    void openMenu(int mode, kit::MyButton* button);
    // A floating dialog made on first use, with the page as delegate, shown.
    template <class Dialog>
    void showDialog(std::unique_ptr<Dialog>& dialog);

    // The page's settling waits, shared with its overlay and the dialogs that follow it; first,
    // so that it outlives everything that adds to it.
    ViewerSteps steps_{this};
    std::unique_ptr<kit::MyLayout> layout;
    std::shared_ptr<media::MyAVPlayer> player;
    bool loaded_ = false;
    QPointer<ViewerWindowOSD> osd;
    std::unique_ptr<kit::ControlDialog> controlDlg;
    std::unique_ptr<output::PlayEffectDialog> effectDlg;
    std::unique_ptr<LensCalibDialog> lensCalibDlg;
    std::unique_ptr<output::RGBDialog> rgbDlg;
    CinemaEditDialog* cinemaEditDlg = nullptr;  // the shared dialog
    std::unique_ptr<kit::BalloonWindow> balloonWnd;
    std::unique_ptr<ViewerBalloonLists> lists_;
    ViewTimerSource& timers_;
    const OcvrApi& api_;
    std::unique_ptr<ViewerOSDFade> fade_;
    QPointer<QGraphicsOpacityEffect> osdOpacity_;  // owned by the overlay
    std::shared_ptr<ViewerWindowPlayerDelegate> playerDelegate_;
    std::unique_ptr<ViewerPageExporter> exporter_;  // over view_output, which outlives it
    // Last members: the observers call into everything above.
    std::vector<platform::NotificationCenter::Token> tokens_;
};

}  // namespace viewer
