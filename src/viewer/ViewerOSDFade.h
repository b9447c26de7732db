#pragma once
// The viewer page's overlay fade: outside the full layout the overlay is shown at once (hidden
// only during calibration); in the full layout each update brings it in over ten steps of
// 0.02 s, holds it 5 s and takes it out over ten steps, except while an export runs, when it
// stays shown. The page answers its flags and applies what it reports.
// Main thread only; the timers come from a ViewTimerSource.

#include <chrono>
#include <functional>
#include <memory>

#include "viewer/ViewTimerSource.h"

namespace viewer {

class ViewerOSDFade {
public:
    static constexpr ViewTimerSource::Interval kHold = std::chrono::seconds(5);
    static constexpr ViewTimerSource::Interval kStep = std::chrono::milliseconds(20);
    static constexpr float kAlphaStep = 0.1f;

    struct Page {
        std::function<bool()> isFullLayout;  // bFullScreen
        std::function<bool()> isRec;         // bRec
        std::function<bool()> isCalib;       // bCalib
        std::function<void(float alpha)> setOverlayAlpha;
        std::function<void(bool hidden)> setOverlayHidden;
        std::function<void()> closeBalloon;
    };

    ViewerOSDFade(ViewTimerSource& timers, Page page);

    // Both timers stopped; in the full layout a fade in from the current opacity, otherwise
    // shown at once at opacity 1 (hidden while calibrating).
    void updateOSD();
    void startTimerOSD();
    void stopTimerOSD() { hold_.reset(); }
    // The hold's end: flips the fade direction in the full layout (never while an export
    // runs), then fades.
    void timerOSD();
    void startTimerShowHide();
    void stopTimerShowHide() { fade_.reset(); }
    // One fade step of 0.1 in single precision.
    void timerOSDShowHide();

    bool bShow() const { return bShow_; }
    float alpha() const { return alpha_; }
    bool isHidden() const { return hidden_; }
    bool isHoldRunning() const { return hold_ != nullptr; }
    bool isFadeRunning() const { return fade_ != nullptr; }

private:
    void applyHidden(bool hidden);

    ViewTimerSource& timers_;
    Page page_;
    bool bShow_ = true;
    float alpha_ = 1.0f;
    bool hidden_ = false;
    std::unique_ptr<ViewTimerSource::Timer> hold_;
    std::unique_ptr<ViewTimerSource::Timer> fade_;
};

}  // namespace viewer
