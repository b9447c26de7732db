#pragma once
// Measures how far a small square of one grey frame moved in the next, with OpenCV's median-flow
// tracker: the reference frame holds the square, the current frame is searched for it. A move of
// more than kMaxShift pixels in either axis counts as lost.
// Thread rule: one thread at a time.

#include <memory>

#include <opencv2/core.hpp>

namespace viewer {

class NEBIQ_Tracking {
public:
    static constexpr double kMaxShift = 40.0;

    NEBIQ_Tracking();
    ~NEBIQ_Tracking();
    NEBIQ_Tracking(const NEBIQ_Tracking&) = delete;
    NEBIQ_Tracking& operator=(const NEBIQ_Tracking&) = delete;

    // A fresh tracker in place of the previous one.
    void initTracking();
    // BGRA pixels, rows of exactly width * 4 bytes, kept as a grey copy: the current frame when
    // which is not 0, else the reference.
    void resisterImage(int which, const void* pixels, int width, int height);
    // Places the square on the reference and starts a tracker on it; false when it does not
    // fit. A tracker takes one square only, so each placement makes a fresh one.
    bool setTargetRect(int x, int y, int width, int height);
    // The square's move from the reference to the current frame; false (and 0, 0) when lost.
    bool tracking(float* dx, float* dy);
    // Whether a move is followed: both axes within kMaxShift.
    static bool withinReach(double dx, double dy);

    static cv::Point2d diffPoint(const cv::Rect2d& a, const cv::Rect2d& b);
    static cv::Point2d center(const cv::Rect2d& r);

    const cv::Mat& reference() const { return reference_; }
    const cv::Mat& current() const { return current_; }

private:
    struct Tracker;
    std::unique_ptr<Tracker> tracker_;
    cv::Mat reference_;
    cv::Mat current_;
    cv::Rect2d target_;
};

}  // namespace viewer
