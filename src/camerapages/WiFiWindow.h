#pragma once
// The Wi-Fi tab's page: the connected camera's live frames in a 360 view, with the toolbar for
// capture mode, lens mode, projection, view direction and resolution, the control panel, the
// shutter and REC button with its clock, the free-space counter and the toasts. It never talks
// to the camera: it posts "WifiWinUpdateParam" and "WifiWinRecCommand", and the shell calls its
// operations with the camera's answers.
// Thread rule: main thread only, except setCameraFreeSpaceStill, which may come from any thread
// and is carried to the main queue in order without waiting.

#include <QComboBox>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

#include "camerapages/WiFiModeEffects.h"
#include "camerapages/WiFiModeState.h"
#include "camerapages/WiFiRecClock.h"
#include "camerapages/WiFiViewSteering.h"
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
#include "viewer/StitchView.h"
#include "viewer/StitchViewParams.h"

namespace camerapages {

extern const kit::MyLayoutItem tableDataWiFi[17];

class WiFiWindow : public kit::MyViewController,
                   public kit::ShellPane,
                   public kit::BalloonWindowDelegate,
                   public kit::ControlDialogDelegate,
                   private WiFiModeEffects {
    Q_OBJECT

public:
    static constexpr int kTableRows = 17;
    static constexpr int kSkipAfterDisplayChange = 3;
    static constexpr int kToastMs = 2000;
    // A result code of the camera: the card or memory is full.
    static constexpr int64_t kResultCardFull = 4;
    // The card status word when no card is inserted.
    static constexpr int64_t kCardStatusNone = 3;

    // `create:`: a page of that frame, with no camera. Its view is built at the first view().
    static WiFiWindow* create(const QRect& rect, QWidget* parent = nullptr);
    explicit WiFiWindow(QWidget* parent = nullptr);
    ~WiFiWindow() override;

    // ---- the pane contract ----
    QString getID() override;
    QWidget* view() override;
    void changeLayout();
    void setFullscreen(bool on);
    void moveWindow();
    void mouseDownInOtherRect();

    // ---- the shell's camera glue ----
    void setWifiCameraNameOpticalAxis(int64_t camera, const viewer::_OpticalAxis_t* axis);
    int64_t getWifiCameraName() const { return mode_.currentCamName; }
    // The current row, or null.
    const WiFiViewData* getWifiViewData() const { return mode_.getWifiViewData(); }
    // One decoded live frame (BGRA): the frame gate.
    void setImage(const platform::PixelBufferRef& frame);
    void setCameraFreeSpaceStill(uint64_t movieSeconds, int64_t photos);
    void setCameraCardStatus(int64_t status);
    void notifyRecStatusError(bool recording, int64_t result);
    void notifyRecComplete();
    void notifySlowCard();
    void notifyDiskFull();
    void notifyStillStatus(int64_t result);
    void notifyStillCompleteFile(const std::optional<QString>& file);
    bool getRecodingStatus() const;
    // Picks the small or the large toast for a text of that width and centres it on the view.
    void setToastWidth(double textWidth);

    // ---- the toolbar's actions ----
    void onBtnShot() { openBalloon(WiFiModeState::kBalloonCapture, btn_shot); }
    void onBtnMode() { openBalloon(WiFiModeState::kBalloonCamera, btn_mode); }
    void onBtnUnfold() { openBalloon(WiFiModeState::kBalloonUnfold, btn_unfold); }
    void onBtnView() { openBalloon(WiFiModeState::kBalloonView, btn_view); }
    void onPopupSize();
    void onBtnControl();
    void onBtnReset();
    void onBtnRec();

    // ---- delegates ----
    bool clickedButtonInBalloon(int64_t tag) override;
    void ControlDialogOnBtn(kit::ControlDialog* sender, int code) override;
    void ControlDialogOnSlider(kit::ControlDialog* sender, int speed) override;

    // ---- notifications observed ----
    void msgWindowFull();
    void msgChangedTAB();
    void mouseDown();

    // ---- read by the shell's tests and the page's own ----
    const WiFiModeState& modeState() const { return mode_; }
    bool onRec() const { return bOnRec; }
    bool calibrating() const { return bCalib; }
    bool cardPresent() const { return bSDCard; }
    int delayViewUpdate() const { return delayViewUpdate_; }
    int countNotifyRec() const { return countNotifyRec_; }
    uint64_t freeSpaceMovie() const { return freeSpaceMovie_; }
    int64_t freeSpaceStill() const { return freeSpaceStill_; }
    viewer::StitchView* stitchView() const { return view_viewer; }
    kit::BalloonWindow* balloon() const { return balloonWnd_.get(); }
    kit::ControlDialog* controlDialog() const { return controlDlg_.get(); }
    WiFiRecClock* recClock() const { return recClock_; }
    QTimer* toastTimer() const { return toastTimer_; }
    uint64_t shownFrames() const { return shownFrames_; }
    // Replaces the view's steering (tests record what the controls ask).
    void setSteering(WiFiViewSteering* steering) { steering_ = steering; }

    kit::MyCustomView* view_bg = nullptr;
    kit::MyButton* btn_shot = nullptr;
    kit::MyButton* btn_mode = nullptr;
    kit::MyButton* btn_unfold = nullptr;
    kit::MyButton* btn_view = nullptr;
    QComboBox* pop_size = nullptr;
    kit::MyButton* btn_control = nullptr;
    kit::MyButton* btn_reset = nullptr;
    kit::MyTextView* txt_counter = nullptr;
    viewer::StitchView* view_viewer = nullptr;
    kit::MyButton* btn_capmd = nullptr;
    kit::MyTextView* txt_rectime = nullptr;
    kit::MyCustomView* view_toast = nullptr;
    kit::MyTextView* text_toast = nullptr;
    kit::MyTextView* text_toast_file = nullptr;

private:
    // WiFiModeEffects.
    void closeControlPanel() override { closeControlDialog(); }
    void applyOpticalAxis() override;
    void displayRecordChanged() override { makeUnfoldData(); }
    void sizeListChanged() override;
    void lensModeApplied() override;

    void awakeFromNib();
    void setup();
    void initBtnStatus();
    void applyLook();
    void makeUnfoldData();
    void placeViewControls();
    void openBalloon(int balloonMode, kit::MyButton* button);
    void closeBalloon();
    void closeControlDialog();
    void setButtonEnabledByCalib(bool on);
    void setCaptureControlsEnabled(bool on);
    void showRecTime(int64_t seconds);
    void setCameraFreeSpaceOnMain(uint64_t movieSeconds, int64_t photos);
    void showToast(const QString& key, bool twoLines, bool timed);
    void showCardToast();
    void postUpdateParam();
    // A row given in the 360 view's own y-up coordinates, centred across the view.
    QRect viewRowRect(int row, double width) const;

    std::unique_ptr<kit::MyLayout> layout;
    WiFiModeState mode_;
    bool loaded_ = false;
    std::unique_ptr<kit::BalloonWindow> balloonWnd_;
    std::unique_ptr<kit::ControlDialog> controlDlg_;
    WiFiViewSteering* steering_ = nullptr;  // the view's own (its child) unless replaced
    WiFiRecClock* recClock_ = nullptr;
    QTimer* toastTimer_ = nullptr;
    const viewer::_OpticalAxis_t* wifiOpticalAxis_ = nullptr;  // the shell's, read in place
    bool bOnRec = false;
    bool bCalib = false;
    bool bSDCard = true;
    int delayViewUpdate_ = 0;
    int countNotifyRec_ = 0;
    uint64_t freeSpaceMovie_ = 0;
    int64_t freeSpaceStill_ = 0;
    uint64_t shownFrames_ = 0;
    int toastRow_ = 12;  // the small or the large toast's layout row
    // Remembered on entering calibration.
    bool calibUnfoldEnabled_ = false;
    bool calibViewEnabled_ = false;
    bool calibCapmdHidden_ = false;
    std::vector<platform::NotificationCenter::Token> tokens_;  // last: unregister first
};

}  // namespace camerapages
