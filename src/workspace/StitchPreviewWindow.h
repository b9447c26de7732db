#pragma once
// The Stitch page's preview pane: the stitched sphere of the two lens sources (or a stitched
// panorama) in its 360 view, with the controls that shape the export (output direction,
// rotation, little planet, calibration, effect and export buttons, reset, the time slider with
// its trim handles, play for panoramas, full screen). In full screen its overlay carries the
// controls. It is also the player's export delegate: StitchPreviewExport renders each frame pair
// through the 360 view into the player's encoder.
// Thread rule: the widgets are main-thread only. The player's notifications arrive on its
// threads; the handlers read there what they need and carry the view work to the main thread
// without waiting. The export's per-frame interface update is coalesced: at most one waits on
// the main queue, and it reads the player's current time when it runs.

#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kit/MyCustomView.h"
#include "kit/MySliderDelegate.h"
#include "kit/MyTextView.h"
#include "kit/MyViewController.h"
#include "kit/WeakDelegate.h"
#include "platform/NotificationCenter.h"
#include "viewer/OcvrApi.h"
#include "workspace/CoalescedMainTask.h"
#include "workspace/PreviewPlayerObservers.h"
#include "workspace/StitchPreviewControls.h"
#include "workspace/StitchPreviewExport.h"
#include "workspace/StitchPreviewTimeline.h"
#include "workspace/StitchPreviewWindowDelegate.h"
#include "workspace/StitchPreviewWindowOSD.h"
#include "workspace/StitchPreviewWindowOSDDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {
class StitchView;
}

namespace workspace {

class StitchPreviewWindow : public kit::MyViewController,
                            public kit::MySliderDelegate,
                            public StitchPreviewWindowOSDDelegate {
    Q_OBJECT

public:
    static StitchPreviewWindow* create(QWidget* parent);
    // The renderer table goes to the 360 view (tests log its calls).
    explicit StitchPreviewWindow(QWidget* parent,
                                 const viewer::OcvrApi& api = viewer::OcvrApi::real());
    ~StitchPreviewWindow() override;

    void setDelegate(StitchPreviewWindowDelegate* delegate) { delegate_.set(delegate); }
    StitchPreviewWindowDelegate* delegate() const { return delegate_.get(); }
    // Keeps the player, becomes its export delegate and binds player and view for the frames
    // and the export's record mode.
    void setPlayer(std::shared_ptr<media::MyAVPlayer> player);
    void initExpander();
    void initColor();
    void changeLayout();
    void setFullscreen(bool on);
    void stopPlay();
    void setButtonEnabled(bool on) { controls.setButtonEnabled(on); }
    void displaySlider(bool movie);
    void setCalib();
    static void calcOffset(double* top, double* bottom, double* left, double* right);

    // Button actions (the overlay's buttons reach the same ones).
    void onBtnDirection(QObject* sender);
    void onBtnReverse(QObject* sender);
    void onBtnLittlePlanet(QObject* sender);
    void onBtnCalibration(QObject* sender);
    void onBtnEffect(QObject* sender);
    void onBtnOutput(QObject* sender);
    void onBtnReset(QObject* sender);
    void onBtnPlay(QObject* sender);
    void onBtnFullScreen(QObject* sender);
    void onBtnEnlarge(QObject* sender);

    void mySliderDidChangeValue(kit::MySlider* slider, int trimMoved) override;

    void stitchOSDOnBtnDirectionFB(StitchPreviewWindowOSD*, QObject*) override;
    void stitchOSDOnBtnDirectionUD(StitchPreviewWindowOSD*, QObject*) override;
    void stitchOSDOnBtnReverse(StitchPreviewWindowOSD*, int state) override;
    void stitchOSDOnBtnLittlePlanet(StitchPreviewWindowOSD*, int state) override;
    void stitchOSDOnBtnEffect(StitchPreviewWindowOSD*, QObject*) override;
    void stitchOSDOnBtnOutput(StitchPreviewWindowOSD*, QObject*) override;
    void stitchOSDOnBtnPlay(StitchPreviewWindowOSD*, QObject*) override;
    void stitchOSDOnBtnReset(StitchPreviewWindowOSD*, QObject*) override;
    void stitchOSDOnBtnCalibration(StitchPreviewWindowOSD*, QObject*) override;
    void stitchOSDOnBtnFullScreen(StitchPreviewWindowOSD*, QObject*) override;

    bool isPlaying() const { return isPlay; }
    bool isEnlarged() const { return bEnlarge; }
    bool isFullScreen() const { return bFullScreen; }
    StitchPreviewWindowOSD* overlay() const { return osd; }
    const std::shared_ptr<StitchPreviewExport>& exportDelegate() const { return export_; }
    // Interface updates the export asked for, and those that ran.
    uint64_t exportUpdatesRequested() const { return exportUpdate_.requests(); }
    uint64_t exportUpdatesRun() const { return exportUpdate_.runs(); }

    kit::MyCustomView* view_bg;
    kit::MyTextView* txt_title;
    viewer::StitchView* view_stitch;
    StitchPreviewControls controls;

private:
    void awakeFromNib();
    void connectActions();
    void updateOpen(int slot);
    void updateInfo();
    void updateDisplay(double seconds);
    void playEnd(int slot, double current);
    void startCalib();
    void endCalib();
    void changedCalib(const platform::Notification& n);
    void showExportedFrame();
    void switchView(media::MyAVPlayer& player, int expander);
    bool panoramaInSlot0() const;
    StitchPreviewTimeline timeline() const;
    std::shared_ptr<media::MyAVPlayer> playerNow() const;

    StitchPreviewWindowOSD* osd;
    bool isPlay = false;
    bool bEnlarge = false;
    // The fresh sources the timeline was last set to the whole of (their URLs).
    std::pair<std::string, std::string> startedSources_;
    bool bFullScreen = false;
    kit::WeakDelegate<StitchPreviewWindowDelegate> delegate_;

    // Shared with the notification and export threads.
    mutable std::mutex mutex_;  // guards player
    std::shared_ptr<media::MyAVPlayer> player;
    std::atomic<bool> playing_{false};  // isPlay, for the display-link thread
    std::atomic<double> displayTime_{0.0};
    CoalescedMainTask displayUpdate_;
    CoalescedMainTask exportUpdate_;
    std::shared_ptr<StitchPreviewExport> export_;

    std::vector<platform::NotificationCenter::Token> tokens_;
};

}  // namespace workspace
