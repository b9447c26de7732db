/*
 * Drives the overlay's opacity with two timers: hold_ waits and fade_ steps. updateOSD stops both
 * and starts afresh; timerOSD sets the direction in bShow_ and starts the fade; the last fade-in
 * step starts the hold, whose tick is timerOSD again.
 */
#include "viewer/ViewerOSDFade.h"

#include <utility>

namespace viewer {

ViewerOSDFade::ViewerOSDFade(ViewTimerSource& timers, Page page)
    : timers_(timers), page_(std::move(page)) {}

void ViewerOSDFade::applyHidden(bool hidden) {
    hidden_ = hidden;
    page_.setOverlayHidden(hidden);
}

void ViewerOSDFade::updateOSD() {
    stopTimerOSD();
    stopTimerShowHide();
    if (page_.isFullLayout()) {
        // timerOSD turns false into true, exporting or not, so this path always fades in.
        bShow_ = false;
        timerOSD();
        return;
    }
    alpha_ = 1.0f;
    page_.setOverlayAlpha(alpha_);
    applyHidden(page_.isCalib());
}

void ViewerOSDFade::startTimerOSD() {
    // One-shot: the tick drops its own timer first.
    hold_ = timers_.startRepeating(kHold, [this] { timerOSD(); });
}

void ViewerOSDFade::timerOSD() {
    stopTimerOSD();
    if (!page_.isFullLayout() || page_.isRec()) {
        if (bShow_) {
            // Nothing is started here, so the overlay stays shown after the hold.
            return;
        }
        bShow_ = true;
    } else {
        bShow_ = !bShow_;
    }
    startTimerShowHide();
}

void ViewerOSDFade::startTimerShowHide() {
    fade_ = timers_.startRepeating(kStep, [this] { timerOSDShowHide(); });
}

void ViewerOSDFade::timerOSDShowHide() {
    float alpha = bShow_ ? alpha_ + kAlphaStep : alpha_ - kAlphaStep;
    // Ten steps down from 1 end just below 0 in single precision, so the tenth hides the overlay
    // and closes the balloon.
    if (alpha < 0.0f) {
        applyHidden(true);
        page_.closeBalloon();
        alpha = 0.0f;
    }
    if (alpha > 1.0f) {
        alpha = 1.0f;
    }
    alpha_ = alpha;
    page_.setOverlayAlpha(alpha_);
    if (alpha_ > 0.0f && alpha_ < 1.0f) {
        if (hidden_) {
            applyHidden(false);
        }
        return;
    }
    stopTimerShowHide();
    if (bShow_) {
        startTimerOSD();
    }
}

}  // namespace viewer
