/*
 * Follows a square between two grey frames. resisterImage fills the reference and current frames,
 * setTargetRect starts a tracker on the reference, and tracking compares the square's centre
 * before and after. The reference must be in place before the square is set.
 */
#include "viewer/NEBIQ_Tracking.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>
#include <opencv2/tracking/tracking_legacy.hpp>

namespace viewer {

struct NEBIQ_Tracking::Tracker {
    cv::Ptr<cv::legacy::TrackerMedianFlow> medianFlow;
    bool initialised = false;
};

NEBIQ_Tracking::NEBIQ_Tracking() : tracker_(std::make_unique<Tracker>()) {}

// Defined here because unique_ptr needs the complete Tracker to delete it.
NEBIQ_Tracking::~NEBIQ_Tracking() = default;

void NEBIQ_Tracking::initTracking() {
    tracker_->medianFlow = cv::legacy::TrackerMedianFlow::create();
    tracker_->initialised = false;
}

void NEBIQ_Tracking::resisterImage(int which, const void* pixels, int width, int height) {
    // Bad input empties the chosen frame, so tracking answers false rather than measuring an old
    // picture.
    if (pixels == nullptr || width <= 0 || height <= 0) {
        (which != 0 ? current_ : reference_).release();
        return;
    }
    // The wrapper lives only inside this call; the grey copy owns its bytes.
    const cv::Mat bgra(height, width, CV_8UC4, const_cast<void*>(pixels),
                       static_cast<size_t>(width) * 4);
    cv::cvtColor(bgra, which != 0 ? current_ : reference_, cv::COLOR_BGRA2GRAY);
}

bool NEBIQ_Tracking::setTargetRect(int x, int y, int width, int height) {
    if (reference_.empty() || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        x + width > reference_.cols || y + height > reference_.rows) {
        return false;
    }
    target_ = cv::Rect2d(x, y, width, height);
    // The legacy tracker answers false to a second init, so every placement gets its own.
    initTracking();
    // The result is kept for tracking, which answers false after a failed init; true here means
    // only that the square fitted.
    tracker_->initialised = tracker_->medianFlow->init(reference_, target_);
    return true;
}

bool NEBIQ_Tracking::tracking(float* dx, float* dy) {
    *dx = 0.0f;
    *dy = 0.0f;
    if (!tracker_->initialised || current_.empty() || current_.size() != reference_.size()) {
        return false;
    }
    cv::Rect2d box(0, 0, 0, 0);
    (void)tracker_->medianFlow->update(current_, box);
    const cv::Point2d d = diffPoint(target_, box);
    if (!withinReach(d.x, d.y)) {
        return false;
    }
    *dx = static_cast<float>(d.x);
    *dy = static_cast<float>(d.y);
    return true;
}

bool NEBIQ_Tracking::withinReach(double dx, double dy) {
    // Exactly 40 still passes, while NaN fails the comparisons and counts as lost.
    return dx <= kMaxShift && dx >= -kMaxShift && dy <= kMaxShift && dy >= -kMaxShift;
}

cv::Point2d NEBIQ_Tracking::diffPoint(const cv::Rect2d& a, const cv::Rect2d& b) {
    // Centres ignore even growth: x 10, width 20 and x 8, width 24 both centre on 20, a move of 0.
    return center(b) - center(a);
}

cv::Point2d NEBIQ_Tracking::center(const cv::Rect2d& r) {
    return cv::Point2d(r.x + r.width / 2, r.y + r.height / 2);
}

}  // namespace viewer
