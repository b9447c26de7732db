/*
 * Checks the blend that joins an upper and a lower picture into one panorama across a horizontal
 * band near the seam. Sizes go through geometryFor first, and the pixel tests use the returned
 * band and strip rows to work out what each output row should hold. Inputs are synthetic (flat
 * colours, a periodic pattern, blurred seeded noise), so expected values come from arithmetic,
 * with no stored pictures. The margin copy and the gradation ramps are also tested directly on
 * tiny images. One test replaces OpenCV's process-wide default allocator for a while and has to
 * put it back before it can return.
 */
#include "stitching/OpenCVStitch.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace stitching {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// A smooth grey pattern with structure along both axes (the flow needs both); its horizontal
// period divides the width, so it runs on across the 0/360 edge. shiftPx moves it to the right.
double pattern(double x, double y) {
    // The sum stays within 128 +/- 90, that is 38 to 218, so the conversion to bytes never clips.
    // At the 1440 columns used below there are 18 whole periods of 80.
    return 128 + 50 * std::sin(kTwoPi * x / 80) + 40 * std::sin(kTwoPi * y / 26);
}

cv::Mat shiftedPattern(int rows, int cols, double shiftPx) {
    cv::Mat m(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // Sampling at x - shiftPx moves the content right. With a shift of 6, column 0 takes
            // pattern(-6), which equals pattern(1434) at 1440 columns, so the shifted picture
            // still joins at its edges.
            m.at<cv::Vec3b>(y, x) =
                cv::Vec3b::all(static_cast<uint8_t>(std::lround(pattern(x - shiftPx, y))));
        }
    }
    return m;
}

// Deterministic texture: blurred noise from a fixed seed.
cv::Mat texture(int rows, int cols, uint64_t seed) {
    // The upper bound of the fill is exclusive, so bytes span 0 to 255. The zero kernel size lets
    // OpenCV derive it from the sigma of 2. The same seed and size give the same picture, and
    // different seeds give unrelated ones.
    cv::Mat m(rows, cols, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(0, 0), 2.0);
    return m;
}

TEST(OpenCVStitch, GeometryMatchesWorkedSizes) {
    const struct {
        // Strip rows count from the top of the band, not of the picture, and the end is exclusive:
        // at 720 rows the strip is picture rows 250 + 38 = 288 up to, but not including, 250 + 46
        // = 296.
        int rows, cols, m, h, k, s, y0, y1;
    } kCases[] = {
        {1080, 2160, 108, 375, 90, 43, 57, 69},
        {720, 1440, 72, 250, 60, 29, 38, 46},
        {1920, 3840, 192, 666, 160, 77, 102, 123},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        OpenCVStitch::Geometry g;
        ASSERT_TRUE(OpenCVStitch::geometryFor(c.rows, c.cols, &g).ok());
        EXPECT_EQ(g.margin, c.m);
        EXPECT_EQ(g.bandTop, c.h);
        EXPECT_EQ(g.bandRows, c.k);
        EXPECT_EQ(g.fadeHalf, c.s);
        EXPECT_EQ(g.stripTop, c.y0);
        EXPECT_EQ(g.stripEnd, c.y1);
    }
}

TEST(OpenCVStitch, EveryAcceptedHeightHasAStripInsideTheBand) {
    for (int rows = OpenCVStitch::kMinRows; rows <= 4320; ++rows) {
        OpenCVStitch::Geometry g;
        ASSERT_TRUE(OpenCVStitch::geometryFor(rows, 2 * rows, &g).ok()) << rows;
        // A fade needs at least two rows, one for each end; with a single row the divisor hs - 1
        // in the flat-picture test below would be zero.
        ASSERT_GE(g.stripEnd - g.stripTop, 2) << rows;
        ASSERT_GT(g.seamCentre, 0) << rows;
        ASSERT_LT(g.seamCentre, g.bandRows) << rows;
    }
}

TEST(OpenCVStitch, RefusesSizesWithoutRoomAndLeavesOutputAlone) {
    // The pairs 158/159 rows and 24/25 columns pin both limits from either side. The 0x0 case
    // makes empty images, which must also be refused.
    const struct {
        int rows, cols;
        bool ok;
    } kCases[] = {
        {158, 1440, false}, {57, 114, false}, {1, 2, false}, {159, 318, true},
        {720, 24, false},   {720, 25, true},  {0, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        cv::Mat a(c.rows, c.cols, CV_8UC3, cv::Scalar(10, 20, 30));
        cv::Mat b(c.rows, c.cols, CV_8UC3, cv::Scalar(200, 150, 100));
        // The value 7 occurs in neither input, so any pixel written before a refusal shows up in
        // the count below.
        cv::Mat o(c.rows, c.cols, CV_8UC3, cv::Scalar(7, 7, 7));
        OpenCVStitch stitch;
        const bool ok = stitch.cvmat_stitch(&a, &b, &o).ok();
        EXPECT_EQ(ok, c.ok);
        if (!ok && !o.empty()) {
            // countNonZero takes one channel, so the picture is viewed as single-channel bytes
            // before the comparison.
            EXPECT_EQ(cv::countNonZero(o.reshape(1) != 7), 0);
        }
    }
}

TEST(OpenCVStitch, RefusesMismatchedPictures) {
    // Three of the four refused calls share this output. It starts at 0 while the inputs are 50,
    // so the single check at the end catches a write by any of those three.
    cv::Mat o(360, 720, CV_8UC3, cv::Scalar::all(0));
    cv::Mat good(360, 720, CV_8UC3, cv::Scalar::all(50));
    cv::Mat smaller(360, 718, CV_8UC3, cv::Scalar::all(50));
    cv::Mat fourChannel(360, 720, CV_8UC4, cv::Scalar::all(50));
    cv::Mat badOut(360, 720, CV_8UC4, cv::Scalar::all(0));
    OpenCVStitch stitch;
    EXPECT_FALSE(stitch.cvmat_stitch(&good, &smaller, &o).ok());
    EXPECT_FALSE(stitch.cvmat_stitch(&fourChannel, &good, &o).ok());
    EXPECT_FALSE(stitch.cvmat_stitch(&good, &good, &badOut).ok());
    EXPECT_FALSE(stitch.cvmat_stitch(nullptr, &good, &o).ok());
    EXPECT_EQ(cv::countNonZero(o.reshape(1)), 0);
}

// Flat colours give exactly zero flow, so every row of the output is known: the upper picture
// down to the strip, a linear fade over the strip, the lower picture below it.
TEST(OpenCVStitch, FlatPicturesFadeOverTheStripRows) {
    const struct {
        int rows, cols, firstStripRow, stripRows;
    } kCases[] = {
        {720, 1440, 288, 8},
        {1080, 2160, 432, 12},
        {159, 318, 63, 2},
        {400, 30, 0, 0},  // first strip row and height taken from the geometry below
    };
    const cv::Vec3b top(20, 100, 240);
    const cv::Vec3b bottom(220, 40, 0);
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        OpenCVStitch::Geometry g;
        ASSERT_TRUE(OpenCVStitch::geometryFor(c.rows, c.cols, &g).ok());
        // The strip is given relative to the band, so the band's top is added to get picture rows:
        // 250 + 38 = 288 at 720 rows.
        const int first = g.bandTop + g.stripTop;
        const int hs = g.stripEnd - g.stripTop;
        if (c.stripRows > 0) {
            EXPECT_EQ(first, c.firstStripRow);
            EXPECT_EQ(hs, c.stripRows);
        }
        cv::Mat a(c.rows, c.cols, CV_8UC3, cv::Scalar(top[0], top[1], top[2]));
        cv::Mat b(c.rows, c.cols, CV_8UC3, cv::Scalar(bottom[0], bottom[1], bottom[2]));
        cv::Mat o(c.rows, c.cols, CV_8UC3, cv::Scalar::all(0));
        OpenCVStitch stitch;
        ASSERT_TRUE(stitch.cvmat_stitch(&a, &b, &o).ok());
        for (int y = 0; y < c.rows; ++y) {
            cv::Vec3b want = y < first ? top : bottom;
            if (y >= first && y < first + hs) {
                // Dividing by hs - 1 puts pure upper colour on the first strip row and pure lower
                // colour on the last. With 8 rows, the second row has t = 1/7, and channel 0 is 20
                // * 6/7 + 220/7 = 48.6, rounded to 49.
                const float t = static_cast<float>(y - first) / static_cast<float>(hs - 1);
                for (int ch = 0; ch < 3; ++ch) {
                    want[ch] = cv::saturate_cast<uint8_t>(top[ch] * (1 - t) + bottom[ch] * t);
                }
            }
            for (int x = 0; x < c.cols; ++x) {
                const cv::Vec3b got = o.at<cv::Vec3b>(y, x);
                for (int ch = 0; ch < 3; ++ch) {
                    // The bytes are promoted to int before subtraction, so a negative difference
                    // survives for abs. One level is allowed for rounding.
                    ASSERT_LE(std::abs(got[ch] - want[ch]), 1)
                        << "row " << y << " column " << x << " channel " << ch;
                }
            }
        }
    }
}

TEST(OpenCVStitch, EqualTexturedInputsGiveTheInput) {
    const cv::Mat a = texture(720, 1440, 7);
    cv::Mat o(a.size(), CV_8UC3, cv::Scalar::all(0));
    OpenCVStitch stitch;
    // Both inputs are the same cv::Mat, so this also requires that the stitch can read one buffer
    // as both pictures.
    ASSERT_TRUE(stitch.cvmat_stitch(&a, &a, &o).ok());
    cv::Mat diff;
    cv::absdiff(a, o, diff);
    double maxDiff = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &maxDiff);
    // Two levels leave room for small flow and interpolation errors on a textured picture, where
    // the flow need not be exactly zero.
    EXPECT_LE(maxDiff, 2.0);
}

// The lower picture is the upper one moved right by 6 pixels. Down the band the output must
// move smoothly from the upper picture to the lower one: band row y shows the content moved by
// 6 * y / (K - 1), on every column including those next to the 0/360 edge. Swapped maps or
// ramps would move it the wrong way or by the wrong amount (errors of 20 levels and more).
TEST(OpenCVStitch, ShiftedPatternIsWarpedAcrossTheBandAndTheEdge) {
    constexpr int kRows = 720;
    constexpr int kCols = 1440;
    constexpr double kShift = 6.0;
    const cv::Mat a = shiftedPattern(kRows, kCols, 0);
    const cv::Mat b = shiftedPattern(kRows, kCols, kShift);
    cv::Mat o(kRows, kCols, CV_8UC3, cv::Scalar::all(0));
    OpenCVStitch stitch;
    ASSERT_TRUE(stitch.cvmat_stitch(&a, &b, &o).ok());
    OpenCVStitch::Geometry g;
    ASSERT_TRUE(OpenCVStitch::geometryFor(kRows, kCols, &g).ok());

    for (int y = 0; y < kRows; ++y) {
        double moved = 0;
        if (y >= g.bandTop + g.bandRows) {
            moved = kShift;
        } else if (y >= g.bandTop) {
            // At 720 rows the band starts at 250 and has 60 rows, so picture row 280 is band row
            // 30 and should be moved by 6 * 30 / 59 = 3.05 pixels. Band row 59 reaches the full 6,
            // which the rows below the band keep.
            moved = kShift * (y - g.bandTop) / (g.bandRows - 1);
        }
        // The pattern's steepest horizontal slope is 50 * 2 pi / 80, about 3.9 levels per pixel,
        // so 5 levels allow roughly 1.3 pixels of misplacement there.
        constexpr double kTolerance = 5;
        double worst = 0;
        int worstX = 0;
        for (int x = 0; x < kCols; ++x) {
            const double want = pattern(x - moved, y);
            const double err = std::abs(o.at<cv::Vec3b>(y, x)[0] - want);
            if (err > worst) {
                worst = err;
                worstX = x;
            }
        }
        ASSERT_LE(worst, kTolerance) << "row " << y << " column " << worstX << " moved " << moved;
    }
}

// Counts every cv::Mat allocation so that per-frame allocations can be compared with what the
// flow estimator makes on its own.
class CountingAllocator : public cv::MatAllocator {
public:
    // The inner allocator is borrowed and must outlive this object.
    explicit CountingAllocator(cv::MatAllocator* inner) : inner_(inner) {}
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
        ++count;
        cv::UMatData* u = inner_->allocate(dims, sizes, type, data, step, flags, usage);
        if (u != nullptr) {
            // OpenCV frees a block through its currAllocator, so this routes the release back
            // through this object. Any block allocated here therefore needs the counter to be
            // alive when it is freed.
            u->currAllocator = const_cast<CountingAllocator*>(this);
        }
        return u;
    }
    bool allocate(cv::UMatData* data, cv::AccessFlag flags,
                  cv::UMatUsageFlags usage) const override {
        // This overload works on a block that already exists, so it is passed on without being
        // counted.
        return inner_->allocate(data, flags, usage);
    }
    void deallocate(cv::UMatData* data) const override { inner_->deallocate(data); }
    // Counts calls, not bytes; mutable because OpenCV declares allocate const.
    mutable int count = 0;

private:
    cv::MatAllocator* inner_;
};

// The flow estimator and the remap allocate scratch memory of their own on every call; the
// blend itself must add nothing once its working images exist.
TEST(OpenCVStitch, FramesAfterTheFirstAllocateOnlyInsideTheLibraryCalls) {
    constexpr int kRows = 360;
    constexpr int kCols = 720;
    const cv::Mat a = texture(kRows, kCols, 1);
    const cv::Mat b = texture(kRows, kCols, 2);
    cv::Mat o(kRows, kCols, CV_8UC3);
    OpenCVStitch::Geometry g;
    ASSERT_TRUE(OpenCVStitch::geometryFor(kRows, kCols, &g).ok());
    // The reference images have the size of the widened band, with a margin on both sides, because
    // the library's scratch allocations can depend on image size.
    const cv::Size band(kCols + 2 * g.margin, g.bandRows);
    cv::Mat greyA(band, CV_8UC1);
    cv::Mat greyB(band, CV_8UC1);
    cv::randu(greyA, 0, 255);
    cv::randu(greyB, 0, 255);
    cv::Mat flow(band, CV_32FC2);
    cv::Mat colour(band, CV_8UC3, cv::Scalar::all(9));
    cv::Mat warped(band, CV_8UC3);
    cv::Mat map(band, CV_32FC2, cv::Scalar::all(1.5));

    OpenCVStitch stitch;
    // Runs before the allocator is swapped, so the working images built by the first frame are not
    // counted.
    ASSERT_TRUE(stitch.cvmat_stitch(&a, &b, &o).ok());  // warm-up

    CountingAllocator counting(cv::Mat::getStdAllocator());
    cv::MatAllocator* previous = cv::Mat::getDefaultAllocator();
    cv::Mat::setDefaultAllocator(&counting);
    // One flow and two remaps stand for the library work of one frame. Their sizes, types and
    // parameters must keep matching the stitch's own calls, or the counts compared below stop
    // being comparable. Destinations are allocated beforehand, so only internal scratch memory is
    // counted; the pixel contents do not matter.
    cv::calcOpticalFlowFarneback(greyA, greyB, flow, 0.5, 3, 50, 3, 5, 1.2, 0);
    for (int i = 0; i < 2; ++i) {
        cv::remap(colour, warped, map, cv::noArray(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                  cv::Scalar(0));
    }
    const int libraryOnly = counting.count;
    counting.count = 0;
    const platform::Status second = stitch.cvmat_stitch(&a, &b, &o);
    const int secondFrame = counting.count;
    counting.count = 0;
    const platform::Status third = stitch.cvmat_stitch(&b, &a, &o);
    const int thirdFrame = counting.count;
    // Restored before any ASSERT, since a failing one returns at once and would leave the default
    // pointing at a destroyed local. That is why both statuses are kept and checked afterwards.
    cv::Mat::setDefaultAllocator(previous);

    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(secondFrame, libraryOnly);
    EXPECT_EQ(thirdFrame, libraryOnly);
}

TEST(OpenCVStitch, CopyWithMarginWrapsColumns) {
    cv::Mat src(4, 6, CV_8UC3);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Tens hold the row and units the column, so a wrong source position is readable from
            // the value: the first output pixel should be 14, row 1, column 4.
            src.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(10 * y + x), 0, 0);
        }
    }
    cv::Mat dst(2, 10, CV_8UC3, cv::Scalar::all(255));
    OpenCVStitch::copy_with_margin(src, dst, 6, 2, 1, 2);
    // Columns: 4 5 | 0 1 2 3 4 5 | 0 1, taken from rows 1 and 2.
    const int kSourceColumn[10] = {4, 5, 0, 1, 2, 3, 4, 5, 0, 1};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(dst.at<cv::Vec3b>(y, x)[0], 10 * (y + 1) + kSourceColumn[x])
                << "row " << y << " column " << x;
        }
    }
}

TEST(OpenCVStitch, GradationsRunFromZeroAtTheFirstIndexToOne) {
    const struct {
        // The ramp is 0 at index a and 1 at index b, whichever is larger. For 1 to 3, index 2 gets
        // (2 - 1) / (3 - 1) = 0.5, while indices 0 and 4 keep the -1 fill.
        bool vertical;
        int a, b;
        float want[5];  // along the ramp's axis; -1 marks an untouched position
    } kCases[] = {
        {true, 0, 4, {0.f, 0.25f, 0.5f, 0.75f, 1.f}}, {true, 4, 0, {1.f, 0.75f, 0.5f, 0.25f, 0.f}},
        {true, 1, 3, {-1.f, 0.f, 0.5f, 1.f, -1.f}},   {false, 0, 4, {0.f, 0.25f, 0.5f, 0.75f, 1.f}},
        {false, 3, 1, {-1.f, 1.f, 0.5f, 0.f, -1.f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.vertical ? "vertical " : "horizontal ") + std::to_string(c.a) +
                     "->" + std::to_string(c.b));
        cv::Mat m = c.vertical ? cv::Mat(5, 3, CV_32FC2, cv::Scalar::all(-1))
                               : cv::Mat(3, 5, CV_32FC2, cv::Scalar::all(-1));
        if (c.vertical) {
            OpenCVStitch::create_vertical_gradation(c.a, c.b, m);
        } else {
            OpenCVStitch::create_horizontal_gradation(c.a, c.b, m);
        }
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Index i runs along the ramp and j across it, so the coordinates swap for the
                // horizontal case. Both channels must carry the same weight.
                const cv::Vec2f px = c.vertical ? m.at<cv::Vec2f>(i, j) : m.at<cv::Vec2f>(j, i);
                EXPECT_FLOAT_EQ(px[0], c.want[i]) << i << "," << j;
                EXPECT_FLOAT_EQ(px[1], c.want[i]) << i << "," << j;
            }
        }
    }
}

TEST(OpenCVStitch, GradationsRejectNonFloatImages) {
    cv::Mat bytes(4, 4, CV_8UC1);
    for (bool vertical : {true, false}) {
        try {
            if (vertical) {
                OpenCVStitch::create_vertical_gradation(0, 3, bytes);
            } else {
                OpenCVStitch::create_horizontal_gradation(0, 3, bytes);
            }
            ADD_FAILURE() << "no exception";
        } catch (const cv::Exception& e) {
            // The match is on the text of the failed assertion, so renaming the parameter or
            // rewording the condition in the gradation functions breaks this test.
            EXPECT_NE(std::string(e.what()).find("inout.depth() == CV_32F"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace stitching
