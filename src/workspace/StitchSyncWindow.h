#pragma once
// The sync pane: per source clip its name, start time and start frame, a slider and an
// exact-frame strip; an unlocked pick makes the picked frame the clip's start frame in the
// player. Main thread only; player notifications from other threads are carried there.

#include <QPointer>
#include <QSlider>

#include <array>
#include <memory>

#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "kit/MyViewController.h"
#include "platform/NotificationCenter.h"
#include "workspace/MyFrameView.h"
#include "workspace/MyFrameViewDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace workspace {

extern const kit::MyLayoutItem tableDataSync[13];

class StitchSyncWindow : public kit::MyViewController, public MyFrameViewDelegate {
    Q_OBJECT

public:
    static constexpr int kTableRows = 13;
    static StitchSyncWindow* create(QWidget* parent);
    explicit StitchSyncWindow(QWidget* parent);
    ~StitchSyncWindow() override;

    void setPlayer(std::shared_ptr<media::MyAVPlayer> p) { player = std::move(p); }
    void changeLayout();
    void onBtnLock();
    void changeSlider(QSlider* slider);
    void updateOpen(int slot);
    void updateInfo();

    void frameViewDidSelectedFrame(MyFrameView* view, int64_t frame) override;
    void frameViewDidScrollFrame(MyFrameView* view, int64_t centre) override;

    bool isLocked() const { return bLock; }

    std::unique_ptr<kit::MyLayout> layout;
    std::shared_ptr<media::MyAVPlayer> player;
    bool bLock = true;
    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyTextView> text_src1, text_time1, text_frame1;
    QPointer<QSlider> sld_frame1;
    QPointer<MyFrameView> view_frame1;
    QPointer<kit::MyTextView> text_src2, text_time2, text_frame2;
    QPointer<QSlider> sld_frame2;
    QPointer<MyFrameView> view_frame2;
    QPointer<kit::MyButton> btn_lock;

private:
    void awakeFromNib();
    void showLockImage();
    int slotOf(const MyFrameView* view) const { return view == view_frame1 ? 0 : 1; }

    std::array<platform::NotificationCenter::Token, 2> tokens_{};
};

}  // namespace workspace
