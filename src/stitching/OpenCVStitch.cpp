/*
 * Blends two pictures of equal size into one: rows above an overlap band come from the first, rows
 * below it from the second, and inside the band both are bent towards each other along their
 * optical flow before a short cross-fade. Both public entry points run through stitch, which
 * checks the input, derives the sizes with geometryFor and has prepare build the buffers and
 * weights that depend only on size. stitch02 then does the work of each frame, relying on
 * geometry_ and those buffers to match the output's size.
 */
#include "stitching/OpenCVStitch.h"

#include <algorithm>
#include <string>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "platform/Log.h"

namespace stitching {

namespace {

// The ramp is laid down along one axis and repeated along the other.
void fillGradation(int a, int b, cv::Mat& inout, bool vertical) {
    CV_Assert(inout.depth() == CV_32F);
    const int lo = std::min(a, b);
    // The two ends must differ: with a == b the division i / n below becomes 0 / 0. geometryFor's
    // minimum sizes keep each span that prepare passes at one step or more.
    const int n = std::max(a, b) - lo;
    const int cn = inout.channels();
    cv::Mat line = vertical ? cv::Mat(n + 1, 1, CV_MAKETYPE(CV_32F, cn))
                            : cv::Mat(1, n + 1, CV_MAKETYPE(CV_32F, cn));
    for (int i = 0; i <= n; ++i) {
        // Position i counted from a, whichever end a is.
        const int at = (a <= b) ? i : n - i;
        float* px =
            vertical ? line.ptr<float>(at) : line.ptr<float>(0) + static_cast<size_t>(at) * cn;
        for (int c = 0; c < cn; ++c) {
            px[c] = static_cast<float>(i) / static_cast<float>(n);
        }
    }
    if (vertical) {
        cv::Mat target = inout.rowRange(lo, lo + n + 1);
        // target is a view of inout with the very size and type that repeat produces, so the ramp
        // lands in inout's own pixels instead of a new allocation.
        cv::repeat(line, 1, inout.cols, target);
    } else {
        cv::Mat target = inout.colRange(lo, lo + n + 1);
        cv::repeat(line, inout.rows, 1, target);
    }
}

}  // namespace

platform::Status OpenCVStitch::geometryFor(int rows, int cols, Geometry* out) {
    if (rows < kMinRows || cols < kMinCols) {
        return platform::Status::Error("seam blend needs at least " + std::to_string(kMinCols) +
                                       " x " + std::to_string(kMinRows) + " pixels, got " +
                                       std::to_string(cols) + " x " + std::to_string(rows));
    }
    Geometry g;
    g.rows = rows;
    g.cols = cols;
    // With 1800 rows and 3600 columns this gives margin 180, bandTop 625, bandRows 150, fadeHalf
    // 72, seamCentre 730 - 625 = 105 and a strip from band row 95 up to, not including, 115.
    g.margin = static_cast<int>(0.05 * cols + 0.5);
    g.bandTop = static_cast<int>(62.5 * rows / 180);
    g.bandRows = static_cast<int>(15.0 * rows / 180);
    g.fadeHalf = static_cast<int>(0.02 * cols + 0.5);
    g.seamCentre = static_cast<float>(73.0 * rows / 180) - static_cast<float>(g.bandTop);
    const double degree = rows / 180.0;
    g.stripTop = std::max(0, static_cast<int>(g.seamCentre - degree));
    // The cap leaves at least one band row below the strip, which stitch02 takes from the lower
    // picture.
    g.stripEnd = std::min(g.bandRows - 1, static_cast<int>(g.seamCentre + degree));
    // Guards against a size that slips past the minimum and still leaves no room.
    if (!(0 < g.seamCentre) || !(g.seamCentre < g.bandRows)) {
        return platform::Status::Error(
            "seam centre outside the band: 0 < y_stitchcenter_from_y1 "
            "&& y_stitchcenter_from_y1 < h1 fails");
    }
    // Each test protects a later step: the ramps need two entries or more, the wrap windows in
    // stitch02 start at column margin - fadeHalf, and copy_with_margin takes margin columns from a
    // picture that is cols wide.
    if (g.stripEnd - g.stripTop < 2 || g.fadeHalf < 1 || g.bandRows < 2 || g.margin < g.fadeHalf ||
        g.margin > cols) {
        return platform::Status::Error("seam blend size leaves no strip or wrap window");
    }
    *out = g;
    return platform::Status::Ok();
}

platform::Status OpenCVStitch::cvmat_stitch(const cv::Mat* a, const cv::Mat* b, cv::Mat* o) {
    return stitch(a, b, o, false);
}

platform::Status OpenCVStitch::stitchBand(const cv::Mat* a, const cv::Mat* b, cv::Mat* o) {
    return stitch(a, b, o, true);
}

platform::Status OpenCVStitch::stitch(const cv::Mat* a, const cv::Mat* b, cv::Mat* o,
                                      bool bandOnly) {
    auto refuse = [](const std::string& why) {
        platform::Log::line("OpenCVStitch: " + why);
        return platform::Status::Error(why);
    };
    if (a == nullptr || b == nullptr || o == nullptr) {
        return refuse("missing picture");
    }
    if (o->type() != CV_8UC3 || a->type() != CV_8UC3 || b->type() != CV_8UC3) {
        return refuse("pictures must be 8-bit 3-channel");
    }
    if (a->size() != o->size() || b->size() != o->size()) {
        return refuse("pictures differ in size from the output");
    }
    if (!prepared_ || geometry_.rows != o->rows || geometry_.cols != o->cols) {
        Geometry g;
        platform::Status status = geometryFor(o->rows, o->cols, &g);
        if (!status) {
            return refuse(status.message());
        }
        // prepare reads its sizes from geometry_, so the assignment has to come first.
        geometry_ = g;
        prepare();
    }
    stitch02(*a, *b, *o, bandOnly);
    return platform::Status::Ok();
}

void OpenCVStitch::copy_with_margin(const cv::Mat& src, cv::Mat& dst, int w, int m, int y, int h) {
    src(cv::Rect(0, y, w, h)).copyTo(dst(cv::Rect(m, 0, w, h)));
    // With w = 3600 and m = 180, column 0 of dst shows source column 3420 and column 3780 shows
    // source column 0, so the flow near the picture's edge sees its true neighbours.
    src(cv::Rect(w - m, y, m, h)).copyTo(dst(cv::Rect(0, 0, m, h)));
    src(cv::Rect(0, y, m, h)).copyTo(dst(cv::Rect(w + m, 0, m, h)));
}

void OpenCVStitch::create_vertical_gradation(int a, int b, cv::Mat& inout) {
    fillGradation(a, b, inout, true);
}

void OpenCVStitch::create_horizontal_gradation(int a, int b, cv::Mat& inout) {
    fillGradation(a, b, inout, false);
}

void OpenCVStitch::prepare() {
    const Geometry& g = geometry_;
    const int k = g.bandRows;
    const int wide = g.cols + 2 * g.margin;
    const int u = 2 * g.fadeHalf;
    const int strip = g.stripEnd - g.stripTop;

    bandA_.create(k, wide, CV_8UC3);
    bandB_.create(k, wide, CV_8UC3);
    greyA_.create(k, wide, CV_8UC1);
    greyB_.create(k, wide, CV_8UC1);
    flow_.create(k, wide, CV_32FC2);
    scaled_.create(k, wide, CV_32FC2);
    mapA_.create(k, wide, CV_32FC2);
    mapB_.create(k, wide, CV_32FC2);
    warpedA_.create(k, wide, CV_8UC3);
    warpedB_.create(k, wide, CV_8UC3);
    fadeL_.create(k, u, CV_32FC2);
    fadeR_.create(k, u, CV_32FC2);
    stripA_.create(strip, g.cols, CV_32FC3);
    stripB_.create(strip, g.cols, CV_32FC3);

    rise_.create(k, u, CV_32FC2);
    fall_.create(k, u, CV_32FC2);
    // At each column rise_ and fall_ add up to 1, which makes the merged flow in stitch02 a
    // weighted mean of the two windows.
    create_horizontal_gradation(0, u - 1, rise_);
    create_horizontal_gradation(u - 1, 0, fall_);

    grid_.create(k, wide, CV_32FC2);
    // remap wants absolute source coordinates, not offsets, so the flow is added to or taken from
    // this identity map.
    for (int y = 0; y < k; ++y) {
        auto* px = grid_.ptr<cv::Vec2f>(y);
        for (int x = 0; x < wide; ++x) {
            px[x] = cv::Vec2f(static_cast<float>(x), static_cast<float>(y));
        }
    }
    rampDown_.create(k, wide, CV_32FC2);
    rampUp_.create(k, wide, CV_32FC2);
    // On each row these two add up to 1: rampDown_ is 1 on the first band row and 0 on the last,
    // rampUp_ the reverse.
    create_vertical_gradation(k - 1, 0, rampDown_);
    create_vertical_gradation(0, k - 1, rampUp_);

    weightTop_.create(strip, g.cols, CV_32FC3);
    weightBottom_.create(strip, g.cols, CV_32FC3);
    create_vertical_gradation(strip - 1, 0, weightTop_);
    create_vertical_gradation(0, strip - 1, weightBottom_);
    prepared_ = true;
}

void OpenCVStitch::stitch02(const cv::Mat& a, const cv::Mat& b, cv::Mat& o, bool bandOnly) {
    const Geometry& g = geometry_;
    const int r = g.rows;
    const int w = g.cols;
    const int m = g.margin;
    const int h = g.bandTop;
    const int k = g.bandRows;
    const int s = g.fadeHalf;
    const int u = 2 * s;

    // Outside the band each lens's own picture stands as it is.
    if (!bandOnly) {
        a(cv::Rect(0, 0, w, h)).copyTo(o(cv::Rect(0, 0, w, h)));
        b(cv::Rect(0, h + k, w, r - h - k)).copyTo(o(cv::Rect(0, h + k, w, r - h - k)));
    }

    copy_with_margin(a, bandA_, w, m, h, k);
    copy_with_margin(b, bandB_, w, m, h, k);
    cv::cvtColor(bandA_, greyA_, cv::COLOR_RGB2GRAY);
    cv::cvtColor(bandB_, greyB_, cv::COLOR_RGB2GRAY);
    // The flow says where a point of band A lies in band B. With flags 0 the previous frame's
    // contents of flow_ are not used as a starting guess.
    cv::calcOpticalFlowFarneback(greyA_, greyB_, flow_, 0.5, 3, 50, 3, 5, 1.2, 0);

    // The two copies of the wrap get one flow that fades from the right copy's to the left's.
    cv::Mat left = flow_(cv::Rect(m - s, 0, u, k));
    // Both windows are centred on picture column 0, which sits at band columns m and w + m, so
    // they cover the same u picture columns.
    cv::Mat right = flow_(cv::Rect(w + m - s, 0, u, k));
    cv::multiply(left, rise_, fadeL_);
    cv::multiply(right, fall_, fadeR_);
    cv::add(fadeL_, fadeR_, fadeL_);
    // left and right are views, so these copies change flow_ itself. With the same values in both,
    // the output's last and first columns, neighbours round the edge, take adjacent entries of one
    // smooth run.
    fadeL_.copyTo(left);
    fadeL_.copyTo(right);

    cv::multiply(flow_, rampDown_, scaled_);
    cv::add(grid_, scaled_, mapA_);
    cv::multiply(flow_, rampUp_, scaled_);
    cv::subtract(grid_, scaled_, mapB_);

    // The maps are crossed on purpose: A is read at grid - flow * rampUp_ and B at grid + flow *
    // rampDown_. On the first band row A is unmoved and B is pulled fully onto it; on the last row
    // the roles swap. The band therefore meets A's picture above and B's below without a jump.
    cv::remap(bandA_, warpedA_, mapB_, cv::noArray(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
              cv::Scalar(0));
    cv::remap(bandB_, warpedB_, mapA_, cv::noArray(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
              cv::Scalar(0));

    const int y0 = g.stripTop;
    const int y1 = g.stripEnd;
    if (y0 > 0) {
        warpedA_(cv::Rect(m, 0, w, y0)).copyTo(o(cv::Rect(0, h, w, y0)));
    }
    warpedB_(cv::Rect(m, y1, w, k - y1)).copyTo(o(cv::Rect(0, h + y1, w, k - y1)));

    // Weighting and adding happen in float, so rounding to 8 bits takes place once, in the last
    // conversion. In a strip of 20 rows the first is all A, the last all B, and row 10 takes 10/19
    // from B.
    warpedA_(cv::Rect(m, y0, w, y1 - y0)).convertTo(stripA_, CV_32FC3, 1, 0);
    warpedB_(cv::Rect(m, y0, w, y1 - y0)).convertTo(stripB_, CV_32FC3, 1, 0);
    cv::multiply(stripA_, weightTop_, stripA_);
    cv::multiply(stripB_, weightBottom_, stripB_);
    cv::add(stripA_, stripB_, stripA_);
    cv::Mat target = o(cv::Rect(0, h + y0, w, y1 - y0));
    stripA_.convertTo(target, CV_8UC3, 1, 0);
}

}  // namespace stitching
