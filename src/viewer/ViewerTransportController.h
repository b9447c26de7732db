#pragma once
// The viewer overlay's transport: play, pause, step and shuttle, to start and to end, the seek
// and trim slider with its time texts, and the timeline's refresh from the player's open,
// update, release, display and end reports. It drives the shared player's slot 0 through the
// overlay's outlets and tells the page through the overlay's delegate.
// Thread rule: main thread. The player's notifications may arrive on other threads; their
// handlers move to the main queue (the display handler keeps only the newest frame time).

#include <vector>

#include "kit/MyCustomView.h"
#include "platform/NotificationCenter.h"
#include "viewer/LatestFrameTime.h"

namespace kit {
class MySlider;
}

namespace media {
class MyAVPlayer;
}

namespace viewer {

class ViewerWindowOSD;

class ViewerTransportController {
public:
    explicit ViewerTransportController(ViewerWindowOSD& osd);
    ViewerTransportController(const ViewerTransportController&) = delete;
    ViewerTransportController& operator=(const ViewerTransportController&) = delete;

    void observe(std::vector<platform::NotificationCenter::Token>& tokens);

    void onBtnPlay();
    void onBtnBack();
    void onBtnTop();
    void onBtnEnd();
    void onBtnFwd();
    void updateSlider();
    void updateSliderAfterSeek();
    void updateButtonEnable(bool enabled);
    void onBtnSlider();
    void notifyTrimKnobMoved();
    void notifyOpenFile();
    void setPlayerHidden(bool hidden);
    void setSliderTrackingStartEnd(bool redraw, double start, double end);
    kit::MyCustomView* addSliderAutoMovePoint(double time);
    kit::MyCustomView* addSliderTrackAreaEnd(double start, double end);
    void mySliderDidChangeValue(kit::MySlider* slider, int part);
    void refreshInfo();
    void msgChangedTAB(int tab);

private:
    // The overlay's player (null before the page hands one over).
    media::MyAVPlayer* player() const;
    // Slot 0's time in seconds, 0 without a player or a movie.
    double slotTime() const;
    void resumeAfterSeek(float rate, double value);
    void showFrameTime(double seconds);
    void updateOpen();
    void updateRelease();
    void playEnd(int slot, double current);

    ViewerWindowOSD& osd_;
    LatestFrameTime frameTime_;  // after the observers are gone nothing offers
};

}  // namespace viewer
