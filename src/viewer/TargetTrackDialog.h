#pragma once
// A small floating panel for object tracking: start, pause and stop with a speed-or-quality
// slider, a delete and a close button, each reported to the delegate as a code; a guide line
// and the time range of the tracking data, set by the owner. It does no tracking itself and
// swallows every key. Main thread only.

#include <QPointer>
#include <QRect>
#include <QSlider>

#include <memory>

#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "kit/WeakDelegate.h"
#include "platform/NotificationCenter.h"
#include "viewer/TargetTrackDialogDelegate.h"
#include "viewer/ViewerToolPanel.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

extern const kit::MyLayoutItem tableDataTARGETTRACK[18];

class TargetTrackDialog : public ViewerToolPanel {
    Q_OBJECT

public:
    static constexpr int kTableRows = 18;
    enum Code { kCodeStart = 1, kCodePause, kCodeStop, kCodeDelete, kCodeClose };
    // The tracking states the status line knows.
    enum Status { kStatusEnded = 1, kStatusTracking = 2 };

    // `rectMain` is the owner window's frame in Qt global coordinates, used for placing.
    TargetTrackDialog(std::shared_ptr<media::MyAVPlayer> player, const QRect& rectMain,
                      QWidget* owner = nullptr);
    ~TargetTrackDialog() override;

    // The first call builds the panel's contents.
    void showWindow();
    void setStatus(int status, double startTime, double endTime);
    void setDelegate(TargetTrackDialogDelegate* delegate) { delegate_.set(delegate); }

    void onBtnSqStart() { send(kCodeStart, sld_traking->value()); }
    void onBtnSqPause() { send(kCodePause, sld_traking->value()); }
    void onBtnSqStop() { send(kCodeStop, sld_traking->value()); }
    void onBtnDelete() { send(kCodeDelete, 0); }
    void dialogClose() { send(kCodeClose, 0); }
    void onBtnSmooth() {}
    void fileOpen() {}

    QPointer<kit::MyTextView> text_title;
    QPointer<kit::MyTextView> text_tracking;
    QPointer<kit::MyTextView> text_moving;
    QPointer<kit::MyTextView> text_guide;
    QPointer<kit::MyTextView> text_speed;
    QPointer<kit::MyTextView> text_quality;
    QPointer<kit::MyTextView> text_scroll;
    QPointer<kit::MyTextView> text_time;
    QPointer<kit::MyCheckBtn> btn_tracking;
    QPointer<kit::MyCheckBtn> btn_moving;
    QPointer<kit::MyCheckBtn> btn_smooth;
    QPointer<kit::MyButton> btn_sq_start;
    QPointer<kit::MyButton> btn_pause;
    QPointer<kit::MyButton> btn_stop;
    QPointer<kit::MyButton> btn_delete;
    QPointer<kit::MyButton> btn_close;
    QPointer<QSlider> sld_traking;

private:
    void awakeFromNib();
    void send(int code, int param);

    std::shared_ptr<media::MyAVPlayer> player;  // kept, not used
    QRect rectMain;
    bool loaded_ = false;
    kit::WeakDelegate<TargetTrackDialogDelegate> delegate_;
    platform::NotificationCenter::Token openToken_;
};

}  // namespace viewer
