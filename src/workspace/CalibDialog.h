#pragma once
// The two-lens calibration dialog: a roll angle for each lens and pan, tilt and distance for the
// selected one, with an oval preview of each lens. Every change is published at once; after a
// pause without changes "MyCalibEnd" follows. OK stores both lenses in the player, Cancel
// restores the stored values, Reset returns to the defaults. Modeless.
// Main thread only; the player's open and frame notifications may come from its queue or its
// delivery thread and are carried to the main thread (frames coalesced per lens).

#include <QObject>
#include <QRect>
#include <QTimer>

#include <array>
#include <memory>

#include "kit/FloatingPanel.h"
#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MySlider.h"
#include "kit/MyTextView.h"
#include "platform/NotificationCenter.h"
#include "workspace/FrameMailbox.h"

namespace media {
class MyAVPlayer;
}

namespace workspace {

extern const kit::MyLayoutItem tableDataCalib[36];

// Rows {minimum, maximum, step, default}: pan, tilt, roll, distance; the fractional entries are
// single-precision values widened to double.
extern const double limitCalData[4][4];

struct CalibParameter {
    double roll = 0.0;
    double pan = 0.0;
    double tilt = 0.0;
    double distance = 1.0;
};

class CalibDialog : public QObject, public kit::MySliderDelegate {
    Q_OBJECT

public:
    static constexpr int kTableRows = 36;
    enum Limit { kLimitPan, kLimitTilt, kLimitRoll, kLimitDistance };
    enum LimitColumn { kMin, kMax, kStep, kDefault };
    static constexpr int kPauseMs = 5000;

    // `rectMain` is the frame (Qt global coordinates) the dialog stands left of.
    CalibDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain, QWidget* owner);
    // A pending pause still ends: "MyCalibEnd" is posted at once.
    ~CalibDialog() override;

    void showWindow();
    kit::MyCustomPanelWithTitle* panel() const { return panel_; }

    void mySliderDidChangeValue(kit::MySlider* slider, int trimMoved) override;
    void onBtnRoll(kit::MyButton* sender);
    void onBtnLock();
    void onBtnPan(kit::MyButton* sender);
    void onBtnTilt(kit::MyButton* sender);
    void onBtnDist(kit::MyButton* sender);
    void dialogDefault();
    void dialogOk();
    void dialogCancel();
    void selectLens(int lens);

    // The pause timer's tick (tests run it by hand).
    void endCalib();
    bool isPausePending() const { return timer.isActive(); }
    void setPauseIntervalMs(int ms) { timer.setInterval(ms); }

    int selectNo() const { return selectNo_; }
    bool isLock() const { return isLock_; }
    const CalibParameter& parameter(int lens) const { return param.at(lens == 0 ? 0 : 1); }
    kit::MySlider* rollSlider(int lens) const { return lens == 0 ? sld_roll1 : sld_roll2; }
    kit::MySlider* panSlider() const { return sld_pan; }
    kit::MySlider* tiltSlider() const { return sld_tilt; }
    kit::MySlider* distSlider() const { return sld_dist; }
    kit::MyTextView* rollText(int lens) const {
        return lens == 0 ? text_roll_val1 : text_roll_val2;
    }
    kit::MyTextView* panText() const { return text_pan_val; }
    kit::MyTextView* fileName(int lens) const {
        return lens == 0 ? text_FileName1 : text_FileName2;
    }
    kit::MyCustomView* lensView(int lens) const { return lens == 0 ? view_src1 : view_src2; }
    kit::MyCustomView* mask() const { return view_mask; }
    kit::MyButton* button(int row) const;

    // Lens-preview scaling: the left part of a wider image (pure, exposed for tests).
    static QImage scaledLensImage(const QImage& image, const QSize& target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void awakeFromNib();
    void initParameter();
    void getParameter();
    void updateParameter();
    void resetSlider();
    void updateData();
    void changeValue();
    void startCalib();
    void setSourceImageNo(int lens);
    void showLensFrame(int lens);
    void setRollTexts();
    void stepValue(kit::MySlider* slider, Limit limit, bool up);
    void closeWindow();
    void post(std::string_view name, const platform::Dictionary& info = {}) const;

    std::shared_ptr<media::MyAVPlayer> player;
    std::unique_ptr<kit::MyLayout> layout;
    QRect rectMain;
    int selectNo_ = 0;
    bool isLock_ = false;
    QTimer timer;
    std::array<CalibParameter, 2> param;

    kit::MyCustomPanelWithTitle* panel_ = nullptr;
    kit::MyCustomView* view_bg = nullptr;
    kit::MyCustomView* view_src1 = nullptr;
    kit::MyCustomView* view_src2 = nullptr;
    kit::MyCustomView* view_mask = nullptr;
    kit::MyTextView* text_Calib = nullptr;
    kit::MyTextView* text_FileName1 = nullptr;
    kit::MyTextView* text_FileName2 = nullptr;
    kit::MyTextView* text_roll_val1 = nullptr;
    kit::MyTextView* text_roll_val2 = nullptr;
    kit::MyTextView* text_pan_val = nullptr;
    kit::MyTextView* text_tilt_val = nullptr;
    kit::MyTextView* text_dist_val = nullptr;
    kit::MySlider* sld_roll1 = nullptr;
    kit::MySlider* sld_roll2 = nullptr;
    kit::MySlider* sld_pan = nullptr;
    kit::MySlider* sld_tilt = nullptr;
    kit::MySlider* sld_dist = nullptr;
    std::array<kit::MyButton*, kTableRows> buttons_{};  // by layout row; null where none
    kit::TitleStripDrag* drag_ = nullptr;
    FrameMailbox mailbox_;

    std::array<platform::NotificationCenter::Token, 4> tokens_;
};

}  // namespace workspace
