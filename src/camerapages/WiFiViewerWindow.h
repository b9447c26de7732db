#pragma once
// The page that shows one file lying on the connected camera: its screennail in a 360 view in
// any projection the picture's shape allows, with projection and direction menus, the control
// panel, reset, the lens-calibration panel, delete, download, previous and next, back, and a
// player-only layout in which an overlay of twin controls replaces the toolbar and fades when
// idle. It posts what the user asks for (back, previous, next, delete, download, enlarge) and
// never talks to the camera.
// Main thread only.

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QRect>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "camerapages/WiFiViewSteering.h"
#include "camerapages/WiFiViewerOverlay.h"
#include "camerapages/WiFiViewerState.h"
#include "kit/AppDelegateSeam.h"
#include "kit/BalloonWindow.h"
#include "kit/BalloonWindowDelegate.h"
#include "kit/ControlDialog.h"
#include "kit/ControlDialogDelegate.h"
#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "kit/MyViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "viewer/LensCalibDialog.h"
#include "viewer/LensCalibDialogDelegate.h"
#include "viewer/StitchView.h"
#include "viewer/StitchViewParams.h"

namespace media {
class MyAVPlayer;
}

namespace camerapages {

extern const kit::MyLayoutItem tableDataWiFiViewer[17];

class WiFiViewerWindow : public kit::MyViewController,
                         public kit::ShellPane,
                         public kit::BalloonWindowDelegate,
                         public kit::ControlDialogDelegate,
                         public viewer::LensCalibDialogDelegate {
    Q_OBJECT

public:
    static constexpr int kTableRows = 17;
    // The toolbar buttons that have an overlay twin, in layout rows 1 to 8.
    enum Tool { kBack, kUnfold, kView, kControl, kReset, kLens, kDelete, kDownload, kToolCount };

    static WiFiViewerWindow* create(const QRect& rect, QWidget* parent = nullptr);
    explicit WiFiViewerWindow(QWidget* parent = nullptr);
    ~WiFiViewerWindow() override;

    // ---- pane contract ----
    QString getID() override;
    QWidget* view() override;
    void setPlayer(std::shared_ptr<media::MyAVPlayer> player);
    void changeLayout(bool playerOnly);
    void setFullscreen(bool on);
    void moveWindow();
    void mouseDownInOtherRect();

    // ---- the shell's calls ----
    void setFileInfoFilenameDatePrevNextCamNameOpticalAxis(const platform::Dictionary& info,
                                                           const QString& fileName,
                                                           int64_t secondsSinceEpoch, bool prev,
                                                           bool next, int64_t camera,
                                                           const viewer::_OpticalAxis_t* axis);
    void setImage(const platform::PixelBufferRef& screennail);

    // ---- actions (toolbar buttons and their twins) ----
    void onBtnBack();
    void onBtnUnfold() { openMenu(2, kUnfold); }
    void onBtnView() { openMenu(3, kView); }
    void onBtnControl();
    void onBtnReset();
    void onBtnLens();
    void onBtnDelete();
    void onBtnDownload();
    void onBtnPrev();
    void onBtnNext();
    void onBtnEnlarge();

    // ---- delegates and observed notifications ----
    bool clickedButtonInBalloon(int64_t tag) override;
    void ControlDialogOnBtn(kit::ControlDialog* sender, int code) override;
    void ControlDialogOnSlider(kit::ControlDialog* sender, int speed) override;
    // Closes and releases the lens panel.
    void LensCalibDialogOnBtnClose(viewer::LensCalibDialog* sender, bool close) override;
    // The panel has put the change into the player: the dual-lens camera's view record is made
    // again from it; other cameras' records do not use the lens preset.
    void LensCalibDialogChangePresetRadiusARadiusBStitchPos(viewer::LensCalibDialog* sender,
                                                            int64_t preset, double radiusA,
                                                            double radiusB,
                                                            double stitchPos) override;
    void wifiDisConnected();

    // ---- read by tests ----
    const WiFiViewerState& state() const { return state_; }
    WiFiViewerOverlay* overlay() const { return overlay_; }
    // The opacity the overlay's controls are drawn with.
    double overlayOpacity() const;
    kit::BalloonWindow* balloon() const { return balloonWnd_.get(); }
    kit::ControlDialog* controlDialog() const { return controlDlg_.get(); }
    viewer::LensCalibDialog* lensCalibDialog() const { return lensCalibDlg_.get(); }
    bool calibrating() const { return bCalib; }
    bool enlarged() const { return bEnlarge; }
    void setSteering(WiFiViewSteering* steering) { steering_ = steering; }
    kit::MyButton* tool(Tool t) const { return tools_[t]; }
    kit::MyButton* twin(Tool t) const { return twins_[t]; }

    kit::MyCustomView* view_bg = nullptr;
    viewer::StitchView* view_viewer = nullptr;
    kit::MyCustomView* img_separator = nullptr;
    kit::MyCustomView* img_osd_separator = nullptr;
    kit::MyButton* btn_prev = nullptr;
    kit::MyButton* btn_next = nullptr;
    kit::MyButton* btn_enlarge = nullptr;
    kit::MyTextView* txt_filename = nullptr;
    kit::MyTextView* txt_time = nullptr;

private:
    void awakeFromNib();
    void initBtnStatus();
    void makeUnfoldData();
    void changeLayoutFileName();
    void setButtonHidden(bool playerOnly);
    void setOSDAlpha(double alpha);
    void updateOSD();
    void openMenu(int balloonMode, Tool button);
    void closeMenu();
    void closeControlDialog();
    void closeLensCalibDialog();
    void setToolEnabled(Tool t, bool on);
    void postSelf(std::string_view name);
    // The file to download into; `inPanel` tells whether the user picked it in a save panel
    // (and so may replace a file there).
    std::optional<std::filesystem::path> downloadTarget(bool& inPanel);

    std::unique_ptr<kit::MyLayout> layout;
    WiFiViewerState state_;
    std::shared_ptr<media::MyAVPlayer> player;
    bool loaded_ = false;
    bool bEnlarge = false;
    bool bCalib = false;
    platform::PixelBufferRef image_;
    platform::Dictionary filePathInfo_;
    bool hasFileInfo_ = false;
    QString fileName_;
    int64_t durationMs_ = 0;
    const viewer::_OpticalAxis_t* wifiOpticalAxis_ = nullptr;
    std::array<kit::MyButton*, kToolCount> tools_{};
    std::array<kit::MyButton*, kToolCount> twins_{};
    WiFiViewerOverlay* overlay_ = nullptr;
    std::vector<QGraphicsOpacityEffect*> osdEffects_;  // owned by their widgets
    WiFiViewSteering* steering_ = nullptr;
    std::unique_ptr<kit::BalloonWindow> balloonWnd_;
    std::unique_ptr<kit::ControlDialog> controlDlg_;
    std::unique_ptr<viewer::LensCalibDialog> lensCalibDlg_;
    std::vector<platform::NotificationCenter::Token> tokens_;  // last: unregister first
};

}  // namespace camerapages
