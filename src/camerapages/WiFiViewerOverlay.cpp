/*
 * Fades an opacity value in and out with two timers and hands each new value to the callback. A
 * repeating timer runs the steps until an end is reached; the single-shot one then holds the
 * visible state before the direction flips.
 */
#include "camerapages/WiFiViewerOverlay.h"

#include <algorithm>

namespace camerapages {

WiFiViewerOverlay::WiFiViewerOverlay(QObject* parent, Apply apply)
    : QObject(parent), apply_(std::move(apply)) {
    osdTimer_.setSingleShot(true);
    osdTimer_.setInterval(kIdleMs);
    osdTimerShowHide_.setInterval(kFadeStepMs);
    QObject::connect(&osdTimer_, &QTimer::timeout, this, [this] { idleStep(); });
    QObject::connect(&osdTimerShowHide_, &QTimer::timeout, this, [this] { fadeStep(); });
}

void WiFiViewerOverlay::update(bool playerOnly) {
    playerOnly_ = playerOnly;
    osdTimer_.stop();
    osdTimerShowHide_.stop();
    if (!playerOnly) {
        setAlpha(1.0);
        return;
    }
    // idleStep flips this, so false here means a fade in. The opacity is not reset: from 1.0 the
    // first step already ends the fade and restarts the hold.
    bShow_ = false;
    idleStep();
}

void WiFiViewerOverlay::idleStep() {
    osdTimer_.stop();
    if (playerOnly_) {
        bShow_ = !bShow_;
    } else if (bShow_) {
        return;
    } else {
        bShow_ = true;
    }
    osdTimerShowHide_.start();
}

void WiFiViewerOverlay::fadeStep() {
    // Steps in single precision, so ten of them land exactly on either end.
    const float next = static_cast<float>(osdAlpha_) + (bShow_ ? kFadeStep : -kFadeStep);
    const double clamped = std::clamp(static_cast<double>(next), 0.0, 1.0);
    setAlpha(clamped);
    if (clamped == 0.0 || clamped == 1.0 || next <= 0.0f || next >= 1.0f) {
        osdTimerShowHide_.stop();
        if (bShow_) {
            // After a fade out nothing is started, so the overlay stays hidden until the next
            // update.
            osdTimer_.start();
        }
    }
}

void WiFiViewerOverlay::setAlpha(double alpha) {
    osdAlpha_ = alpha;
    if (apply_) {
        apply_(alpha);
    }
}

}  // namespace camerapages
