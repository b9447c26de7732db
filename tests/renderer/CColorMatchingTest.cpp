#include "renderer/CColorMatching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "renderer/GammaTable.h"

namespace renderer {
namespace {

// A 2:1 dual-lens frame: the 155-degree circle in the left half, the 235-degree one in the right.
std::vector<uint8_t> dualFrame(int width, uint8_t left, uint8_t right) {
    const int height = width / 2;
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            const uint8_t v = x < width / 2 ? left : right;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return frame;
}

std::unique_ptr<CColorMatching> matcherFor(int width, const std::vector<uint8_t>& frame) {
    auto matcher = std::make_unique<CColorMatching>();
    EXPECT_EQ(matcher->Setting(0, width, 3, 30), 0);
    EXPECT_EQ(matcher->Setting(1, width, 4, 30), 0);
    matcher->SetFrame(0, frame.data(), static_cast<size_t>(width) * 4, width / 2);
    matcher->SetFrame(1, frame.data(), static_cast<size_t>(width) * 4, width / 2);
    return matcher;
}

TEST(CColorMatching, MapOfTheWideLensLiesInTheRightHalf) {
    auto map = std::make_unique<CColorMatching::StatisticsMap>();
    CColorMatching::PrepareStatisticMap(*map, 3840, 4);
    for (int i = 0; i < CColorMatching::kPoints; ++i) {
        ASSERT_GE(map->x[i], 1920) << i;
        ASSERT_LT(map->x[i], 3840) << i;
        ASSERT_GE(map->y[i], 0) << i;
        ASSERT_LT(map->y[i], 1920) << i;
    }
    CColorMatching matcher;
    EXPECT_EQ(matcher.Setting(2, 3840, 4, 30), -1);
}

TEST(CColorMatching, GainsFromUniformImages) {
    const struct {
        uint8_t left;
        uint8_t right;
        int selector;
        bool corrected;
    } kCases[] = {
        {120, 120, 1, true},   // equal images: gains exactly 1
        {120, 160, 1, false},  // lens 1 about twice as bright: refused at 1.3
        {120, 160, 0, true},   // accepted at 2.5
        {0, 0, 0, false},      // black: nothing to compare
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << int(c.left) << "/" << int(c.right));
        const auto frame = dualFrame(512, c.left, c.right);
        auto matcher = matcherFor(512, frame);
        CColorMatching::RGB_f g0{};
        CColorMatching::RGB_f g1{};
        matcher->GetCMValue(true, &g0, &g1, c.selector);
        if (!c.corrected) {
            EXPECT_EQ(g0.r, 1.0f);
            EXPECT_EQ(g1.b, 1.0f);
            continue;
        }
        const double a = degamma(c.left);
        const double b = degamma(c.right);
        EXPECT_NEAR(g0.g, std::sqrt(b / a), 1e-5);
        EXPECT_NEAR(g1.g, std::sqrt(a / b), 1e-5);
        EXPECT_NEAR(g0.r * a, g1.r * b, 1e-3) << "both lenses meet at the geometric mean";
    }
}

TEST(CColorMatching, SmoothingWithoutReset) {
    // First a frame that matches (gains 1), then lens 1 darker so the measured gain of lens 0
    // rises; without reset each call moves 10 percent of the way.
    const auto even = dualFrame(512, 150, 150);
    auto matcher = matcherFor(512, even);
    CColorMatching::RGB_f g0{};
    CColorMatching::RGB_f g1{};
    matcher->GetCMValue(true, &g0, &g1, 0);
    ASSERT_EQ(g0.r, 1.0f);
    const auto uneven = dualFrame(512, 150, 110);
    matcher->SetFrame(1, uneven.data(), 512 * 4, 256);
    matcher->SetFrame(0, uneven.data(), 512 * 4, 256);
    const double target = std::sqrt(static_cast<double>(degamma(110)) / degamma(150));
    double expected = 1.0;
    for (int call = 0; call < 3; ++call) {
        matcher->GetCMValue(false, &g0, &g1, 0);
        expected = 0.1 * target + 0.9 * expected;
        EXPECT_NEAR(g0.r, expected, 1e-5) << "call " << call;
    }
    // A black frame then keeps the previous gains (no reset).
    const auto black = dualFrame(512, 0, 0);
    matcher->SetFrame(0, black.data(), 512 * 4, 256);
    matcher->SetFrame(1, black.data(), 512 * 4, 256);
    matcher->GetCMValue(false, &g0, &g1, 0);
    EXPECT_NEAR(g0.r, expected, 1e-5);
}

TEST(CColorMatching, NineAgreeingSectorsAreEnoughEightAreNot) {
    for (int agreeing : {8, 9}) {
        SCOPED_TRACE(agreeing);
        // Lens 1 sector k faces lens 0 sector (32 - k) % 32; paint whole sectors of the right
        // circle black except the first `agreeing` facing ones.
        const int width = 512;
        auto frame = dualFrame(width, 120, 140);
        CColorMatching matcher;
        matcher.Setting(0, width, 3, 30);
        matcher.Setting(1, width, 4, 30);
        const auto& map = matcher.map(1);
        for (int s = 0; s < CColorMatching::kSectors; ++s) {
            if (s < agreeing) {
                continue;
            }
            for (int p = 0; p < CColorMatching::kPointsPerSector; ++p) {
                const int i = s * CColorMatching::kPointsPerSector + p;
                uint8_t* px = &frame[(static_cast<size_t>(map.y[i]) * width + map.x[i]) * 4];
                px[0] = px[1] = px[2] = 0;
            }
        }
        matcher.SetFrame(0, frame.data(), width * 4, width / 2);
        matcher.SetFrame(1, frame.data(), width * 4, width / 2);
        CColorMatching::RGB_f g0{};
        CColorMatching::RGB_f g1{};
        matcher.GetCMValue(true, &g0, &g1, 0);
        if (agreeing == 9) {
            EXPECT_GT(g0.r, 1.0f);
        } else {
            EXPECT_EQ(g0.r, 1.0f);
        }
    }
}

TEST(CColorMatching, MapForALargerFrameSkipsPointsOutsideASmallerOne) {
    // A map made for a 3840-wide frame handed a 512 x 256 frame: nothing is read out of bounds
    // (run under the address sanitizer to see it), the sectors come from the points inside.
    CColorMatching matcher;
    matcher.Setting(1, 3840, 4, 30);
    std::vector<uint8_t> small(512 * 256 * 4, 200);
    matcher.SetFrame(1, small.data(), 512 * 4, 256);
    for (int s = 0; s < CColorMatching::kSectors; ++s) {
        const float r = matcher.statistics(1).sector[s].r;
        EXPECT_TRUE(r == 0.0f || std::abs(r - degamma(200)) < 1e-3) << s;
    }
    matcher.SetFrame(1, nullptr, 512 * 4, 256);
    matcher.SetFrame(1, small.data(), 0, 256);
}

}  // namespace
}  // namespace renderer
