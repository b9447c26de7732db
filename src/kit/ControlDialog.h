#pragma once
// The floating control panel beside the main window: centre, direction, zoom, calibration and
// close buttons and a panning-speed slider. It reports button codes and speeds to its delegate
// and stores the speed in the shared player; it resets the speed to 0 whenever the player opens
// a file. Main thread only; the player's open notification may come from any thread and is
// carried to the main thread (skipped when the panel is gone by then).

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSlider>

#include <memory>

#include "kit/ControlDialogDelegate.h"
#include "kit/FloatingPanel.h"
#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "kit/WeakDelegate.h"
#include "platform/NotificationCenter.h"

namespace media {
class MyAVPlayer;
}

namespace kit {

extern const MyLayoutItem tableDataControl[14];
// Minimum, maximum and step of the panning speed.
extern const int64_t limitContSldData[3];

class ControlDialog : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 14;
    enum Row {
        kRowBackground,
        kRowTitle,
        kRowCenter,
        kRowUp,
        kRowLeft,
        kRowRight,
        kRowDown,
        kRowScrollLabel,
        kRowSlider,
        kRowScrollValue,
        kRowCalibration,
        kRowPlus,
        kRowMinus,
        kRowClose,
    };
    enum Code {
        kCodeCenter,
        kCodeUp,
        kCodeLeft,
        kCodeRight,
        kCodeDown,
        kCodeCalibration,
        kCodePlus,
        kCodeMinus,
        kCodeClose,
    };

    // `rectMain` is the owner window's frame in Qt global coordinates, used once for placing.
    ControlDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain, QWidget* owner);
    ~ControlDialog() override;

    // The first call builds the panel's contents.
    void showWindow();
    void setEnableCalibBtn(bool on);
    void setEnableSlider(bool on);
    MyCustomPanelWithTitle* panel() const { return panel_; }
    void setDelegate(ControlDialogDelegate* delegate) { delegate_.set(delegate); }
    ControlDialogDelegate* delegate() const { return delegate_.get(); }

    void onBtnCenter() { send(kCodeCenter); }
    void onBtnUp() { send(kCodeUp); }
    void onBtnLeft() { send(kCodeLeft); }
    void onBtnRight() { send(kCodeRight); }
    void onBtnDown() { send(kCodeDown); }
    void onBtnCalibration();
    void onBtnPlus() { send(kCodePlus); }
    void onBtnMinus() { send(kCodeMinus); }
    void dialogClose() { send(kCodeClose); }
    void onSliderAction();
    void fileOpen();

    // Where the panel stands beside an owner frame on a screen (Qt global coordinates).
    static QPoint panelPosition(const QRect& owner, const QRect& screen);

    QSlider* slider() const { return sld_scroll; }
    MyTextView* valueText() const { return text_scroll_val; }
    MyButton* button(Row row) const;
    bool isDragArmed() const { return drag_ != nullptr && drag_->isArmed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void awakeFromNib();
    void send(int code);
    // Steps 2 to 4 of a slider change: report, store, show.
    void reportSpeed(int value);
    void setSliderQuietly(int value);

    std::shared_ptr<media::MyAVPlayer> player;
    QRect rectMain;
    std::unique_ptr<MyLayout> layout;
    bool loaded_ = false;
    // The panel is a child of the owner's window and may die first; the open observer checks it.
    QPointer<MyCustomPanelWithTitle> panel_;
    MyCustomView* view_bg = nullptr;
    MyTextView* text_Control = nullptr;
    MyButton* btn_center = nullptr;
    MyButton* btn_up = nullptr;
    MyButton* btn_left = nullptr;
    MyButton* btn_right = nullptr;
    MyButton* btn_down = nullptr;
    MyButton* btn_calibration = nullptr;
    MyButton* btn_plus = nullptr;
    MyButton* btn_minus = nullptr;
    MyButton* btn_close = nullptr;
    MyTextView* text_scroll = nullptr;
    QSlider* sld_scroll = nullptr;
    MyTextView* text_scroll_val = nullptr;
    TitleStripDrag* drag_ = nullptr;
    WeakDelegate<ControlDialogDelegate> delegate_;
    platform::NotificationCenter::Token openToken_;
};

}  // namespace kit
