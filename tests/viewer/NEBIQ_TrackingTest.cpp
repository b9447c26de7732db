/*
 * Feeds the tracker pairs of synthetic frames, the second being the first moved by a known number
 * of pixels, and checks the move it reports. Most cases go through measure(), which sets up a
 * fresh tracker, gives it both frames, places the target square and then tracks. A lost target
 * must give false and a zero move. The other tests check the limit of the reach and the squares
 * that are refused.
 */
#include "viewer/NEBIQ_Tracking.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

namespace viewer {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSquare = 20;

// A smooth random texture (coarse noise, cubic upscaling), BGRA, moved by (dx, dy) pixels.
std::vector<uint8_t> texture(int dx, int dy) {
    // Built once and shared, so all frames are cut from the same picture and differ only by their
    // shift. The fixed seed makes it the same on each run.
    static const cv::Mat grey = [] {
        std::mt19937 random(7);
        // The 16 extra coarse cells become 128 extra pixels each way: the fine picture is 1408 by
        // 848 for a frame of 1280 by 720.
        cv::Mat coarse(kHeight / 8 + 16, kWidth / 8 + 16, CV_8UC1);
        for (int y = 0; y < coarse.rows; ++y) {
            for (int x = 0; x < coarse.cols; ++x) {
                coarse.at<uint8_t>(y, x) = static_cast<uint8_t>(random() % 256);
            }
        }
        cv::Mat fine;
        cv::resize(coarse, fine, cv::Size(coarse.cols * 8, coarse.rows * 8), 0, 0, cv::INTER_CUBIC);
        return fine;
    }();
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The 64 centres the frame in that margin, so shifts up to 64 pixels either way stay
            // inside the picture. Subtracting dx moves the content right for a positive dx.
            const uint8_t v = grey.at<uint8_t>(y - dy + 64, x - dx + 64);
            uint8_t* p = &bgra[(static_cast<size_t>(y) * kWidth + x) * 4];
            p[0] = v;
            p[1] = v;
            p[2] = v;
            p[3] = 255;
        }
    }
    return bgra;
}

struct Measure {
    bool followed;
    float dx;
    float dy;
};

// Slot 0 takes the reference and slot 1 the current frame. The reference must be in before the
// square is placed, as setTargetRect refuses without one. The square is centred, with its corner
// at (630, 350).
Measure measure(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& current) {
    NEBIQ_Tracking tracking;
    tracking.initTracking();
    tracking.resisterImage(0, reference.data(), kWidth, kHeight);
    tracking.resisterImage(1, current.data(), kWidth, kHeight);
    EXPECT_TRUE(
        tracking.setTargetRect((kWidth - kSquare) / 2, (kHeight - kSquare) / 2, kSquare, kSquare));
    Measure m{};
    m.followed = tracking.tracking(&m.dx, &m.dy);
    return m;
}

TEST(NEBIQ_Tracking, FollowsMovesWithinReachAndLosesLongerOnes) {
    const struct {
        int dx;
        int dy;
        bool followed;
    } kCases[] = {
        {0, 0, true},  {9, 0, true},   {0, 9, true},   {-12, 5, true},
        {35, 0, true}, {0, -35, true}, {45, 0, false}, {0, 45, false},
    };
    const std::vector<uint8_t> reference = texture(0, 0);
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        const Measure m = measure(reference, texture(c.dx, c.dy));
        EXPECT_EQ(m.followed, c.followed);
        if (c.followed) {
            EXPECT_NEAR(m.dx, c.dx, 0.5);
            EXPECT_NEAR(m.dy, c.dy, 0.5);
        } else {
            // Exact comparison: a lost target gives plain zeros, not a small estimate.
            EXPECT_EQ(m.dx, 0.0f);
            EXPECT_EQ(m.dy, 0.0f);
        }
    }
}

TEST(NEBIQ_Tracking, ReachEndsAtFortyPixels) {
    const struct {
        double dx;
        // The limit is inclusive and applies to each axis alone: (-40, 40) is within, though its
        // diagonal is about 56.6 pixels.
        double dy;
        bool within;
    } kCases[] = {
        {40.0, 0.0, true},   {-40.0, 40.0, true}, {40.5, 0.0, false},
        {0.0, -40.5, false}, {0.0, 0.0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        EXPECT_EQ(NEBIQ_Tracking::withinReach(c.dx, c.dy), c.within);
    }
}

TEST(NEBIQ_Tracking, ABlankFrameIsLost) {
    // All bytes are zero, so the frame has no texture in which the target could be found again.
    const std::vector<uint8_t> blank(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    const Measure m = measure(texture(0, 0), blank);
    EXPECT_FALSE(m.followed);
}

TEST(NEBIQ_Tracking, RefusesASquareThatDoesNotFit) {
    NEBIQ_Tracking tracking;
    const std::vector<uint8_t> frame = texture(0, 0);
    EXPECT_FALSE(tracking.setTargetRect(0, 0, 10, 10));  // no reference yet
    tracking.resisterImage(0, frame.data(), kWidth, kHeight);
    EXPECT_EQ(tracking.reference().cols, kWidth);
    EXPECT_EQ(tracking.reference().rows, kHeight);
    const struct {
        int x, y, w, h;
        bool fits;
    } kCases[] = {
        {1260, 700, 20, 20, true}, {1261, 0, 20, 20, false}, {0, 701, 20, 20, false},
        {-1, 0, 20, 20, false},    {0, 0, 0, 20, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(tracking.setTargetRect(c.x, c.y, c.w, c.h), c.fits);
    }
    // Starts off zero, so the check below shows that the call itself wrote the zero.
    float dx = 1.0f;
    float dy = 1.0f;
    EXPECT_FALSE(NEBIQ_Tracking().tracking(&dx, &dy));  // nothing placed: lost, not a crash
    EXPECT_EQ(dx, 0.0f);
}

}  // namespace
}  // namespace viewer
