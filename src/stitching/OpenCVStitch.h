#pragma once
// Optical-flow seam blend of two equirectangular pictures: the upper lens's picture and the lower
// lens's picture are joined along a seam that follows the content inside their overlap band.
// The working images are kept between calls and reused while the picture size stays the same, so
// frames after the first allocate nothing of this class's own.
// Thread rule: one thread at a time per object; separate objects are independent.
//
// Picture rows run from the top of the sphere (row 0) to the bottom (row R - 1); columns run over
// the full 360 degrees of azimuth, column W following column W - 1 round the edge.

#include <opencv2/core.hpp>

#include "platform/Status.h"

namespace stitching {

class OpenCVStitch {
public:
    // Sizes derived from an output of R rows and W columns (one degree is R / 180 rows).
    struct Geometry {
        int rows = 0;          // R
        int cols = 0;          // W
        int margin = 0;        // m: wrapped columns on each side of the band
        int bandTop = 0;       // H: first picture row of the overlap band
        int bandRows = 0;      // K: rows of the band
        int fadeHalf = 0;      // S: half width of the flow cross-fade at the wrap
        float seamCentre = 0;  // seam centre inside the band, in rows
        int stripTop = 0;      // y0: first band row of the cross-faded strip
        int stripEnd = 0;      // y1: band row after the strip
    };

    // Smallest output accepted: below these the strip or the wrap window has no room to fade.
    static constexpr int kMinRows = 159;
    static constexpr int kMinCols = 25;

    // The derived sizes, or an error when the size leaves no valid band, strip or wrap window.
    [[nodiscard]] static platform::Status geometryFor(int rows, int cols, Geometry* out);

    // Joins a (upper lens) and b (lower lens) into o. All three must be 8-bit 3-channel images of
    // o's size; a refused size or mismatched input leaves o untouched and logs one line.
    [[nodiscard]] platform::Status cvmat_stitch(const cv::Mat* a, const cv::Mat* b, cv::Mat* o);
    // As cvmat_stitch, reading only the overlap band's rows of a and b and writing only the
    // band's rows of o (Geometry bandTop, bandRows): what lies outside it is each lens's own.
    [[nodiscard]] platform::Status stitchBand(const cv::Mat* a, const cv::Mat* b, cv::Mat* o);

    // dst (h rows, w + 2m columns, already allocated) gets src rows y..y+h-1 in columns m..m+w-1,
    // the last m source columns on its left and the first m on its right.
    static void copy_with_margin(const cv::Mat& src, cv::Mat& dst, int w, int m, int y, int h);
    // Linear ramps over rows (or columns) a..b of a float image: a holds 0, b holds 1.
    // A non-float image raises cv::Exception with "inout.depth() == CV_32F".
    static void create_vertical_gradation(int a, int b, cv::Mat& inout);
    static void create_horizontal_gradation(int a, int b, cv::Mat& inout);

private:
    platform::Status stitch(const cv::Mat* a, const cv::Mat* b, cv::Mat* o, bool bandOnly);
    void stitch02(const cv::Mat& a, const cv::Mat& b, cv::Mat& o, bool bandOnly);
    // Sizes every working image and the size-only ramps for geometry_; run when the size changes.
    void prepare();

    Geometry geometry_;
    bool prepared_ = false;

    cv::Mat bandA_, bandB_;             // K x (W + 2m), 8UC3
    cv::Mat greyA_, greyB_;             // K x (W + 2m), 8UC1
    cv::Mat flow_;                      // K x (W + 2m), 32FC2
    cv::Mat rise_, fall_;               // K x U, 32FC2: wrap cross-fade weights
    cv::Mat fadeL_, fadeR_;             // K x U, 32FC2: weighted windows
    cv::Mat grid_;                      // K x (W + 2m), 32FC2: (x, y)
    cv::Mat rampDown_, rampUp_;         // K x (W + 2m), 32FC2
    cv::Mat scaled_;                    // K x (W + 2m), 32FC2: flow times a ramp
    cv::Mat mapA_, mapB_;               // K x (W + 2m), 32FC2
    cv::Mat warpedA_, warpedB_;         // K x (W + 2m), 8UC3
    cv::Mat weightTop_, weightBottom_;  // h_s x W, 32FC3
    cv::Mat stripA_, stripB_;           // h_s x W, 32FC3
};

}  // namespace stitching
