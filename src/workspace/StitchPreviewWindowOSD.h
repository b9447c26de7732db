#pragma once
// The full-screen overlay of the preview pane: the pane's controls on a transparent layer over
// its 360 view. It keeps its slider and time labels in step with the player but changes nothing
// itself: every button goes to its delegate, the pane, which runs its own action for it.
// Thread rule: the widgets are main-thread only. The player's notifications arrive on its
// threads; the handlers read the notification (and the player's rates) there and carry the view
// work to the main thread without waiting; frame times are coalesced into one pending update.

#include <QGraphicsOpacityEffect>
#include <QPointF>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/MyCustomView.h"
#include "kit/MySliderDelegate.h"
#include "kit/MyViewController.h"
#include "kit/WeakDelegate.h"
#include "platform/NotificationCenter.h"
#include "workspace/CoalescedMainTask.h"
#include "workspace/PreviewPlayerObservers.h"
#include "workspace/StitchPreviewControls.h"
#include "workspace/StitchPreviewTimeline.h"
#include "workspace/StitchPreviewWindowOSDDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace workspace {

class StitchPreviewWindowOSD : public kit::MyViewController, public kit::MySliderDelegate {
    Q_OBJECT

public:
    static StitchPreviewWindowOSD* create(QWidget* parent);
    explicit StitchPreviewWindowOSD(QWidget* parent);
    ~StitchPreviewWindowOSD() override;

    void setDelegate(StitchPreviewWindowOSDDelegate* delegate) { delegate_.set(delegate); }
    StitchPreviewWindowOSDDelegate* delegate() const { return delegate_.get(); }
    void setPlayer(std::shared_ptr<media::MyAVPlayer> player);
    // Entering configures the overlay for the open sources and shows the current times.
    void setFullscreen(bool on);
    bool isFullScreen() const { return bFullScreen; }
    // Places the controls in the overlay's bounds (full screen only).
    void changeLayout();
    void setAlphaValue(double alpha);
    double alphaValue() const { return opacity_->opacity(); }
    // Hiding first takes the hover or pressed look off the text buttons.
    void setHidden(bool hidden);
    void initExpander();
    void setButtonEnabled(bool on) { controls.setButtonEnabled(on); }
    void displaySlider(bool movie);
    void updateInfo();
    bool checkMouseInRect(const QPointF& point) const;

    // Button actions; each does what the overlay owes its look, then tells the delegate.
    void onBtnDirectionFB(QObject* sender);
    void onBtnDirectionUD(QObject* sender);
    void onBtnReverse(QObject* sender);
    void onBtnLittlePlanet(QObject* sender);
    void onBtnEffect(QObject* sender);
    void onBtnOutput(QObject* sender);
    void onBtnPlay(QObject* sender);
    void onBtnReset(QObject* sender);
    void onBtnCalibration(QObject* sender);
    void onBtnFullScreen(QObject* sender);

    void mySliderDidChangeValue(kit::MySlider* slider, int trimMoved) override;

    kit::MyCustomView* view_bg;
    StitchPreviewControls controls;

private:
    void awakeFromNib();
    void connectActions();
    void updateOpen(int slot);
    void updateDisplay(double seconds);
    void updateRelease();
    void playEnd(int slot, double current);
    bool panoramaInSlot0() const;
    StitchPreviewTimeline timeline() const;
    std::shared_ptr<media::MyAVPlayer> playerNow() const;

    QGraphicsOpacityEffect* opacity_;
    bool bFullScreen = false;
    kit::WeakDelegate<StitchPreviewWindowOSDDelegate> delegate_;

    // Shared with the notification threads.
    mutable std::mutex mutex_;  // guards player
    std::shared_ptr<media::MyAVPlayer> player;
    std::atomic<double> displayTime_{0.0};
    CoalescedMainTask displayUpdate_;

    std::vector<platform::NotificationCenter::Token> tokens_;
};

}  // namespace workspace
