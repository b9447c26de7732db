#pragma once
// The camera-file viewer's overlay fade: in the player-only layout each update brings the overlay
// in over ten fade steps, holds it for the idle time and fades it out over ten steps; in the
// normal layout it stays at full opacity. The two timers are members that tests shorten or drive
// (idleStep and fadeStep are the timers' own handlers). Main thread only.

#include <QObject>
#include <QTimer>

#include <functional>

namespace camerapages {

class WiFiViewerOverlay : public QObject {
public:
    static constexpr int kIdleMs = 5000;
    static constexpr int kFadeStepMs = 20;
    static constexpr float kFadeStep = 0.1f;

    using Apply = std::function<void(double alpha)>;
    WiFiViewerOverlay(QObject* parent, Apply apply);

    // `updateOSD`.
    void update(bool playerOnly);
    // `timerOSD` and `timerOSDShowHide`.
    void idleStep();
    void fadeStep();

    double alpha() const { return osdAlpha_; }
    bool showing() const { return bShow_; }
    QTimer& idleTimer() { return osdTimer_; }
    QTimer& fadeTimer() { return osdTimerShowHide_; }

private:
    void setAlpha(double alpha);

    Apply apply_;
    QTimer osdTimer_;
    QTimer osdTimerShowHide_;
    bool playerOnly_ = false;
    bool bShow_ = true;
    double osdAlpha_ = 1.0;
};

}  // namespace camerapages
