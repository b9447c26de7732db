// The per-lens calibration (roll, distance, pan, tilt) reaches the two-camera stitch: a bright
// spot in one lens's frame lands where the calibration says. Each case draws the spot with the
// calibration and compares it with an uncalibrated draw of the spot moved by hand the way the
// calibration should move it.

#include "stitching/VREq2Expander.h"
#include "stitching/VREqExpander.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stitching/StitchRig.h"

namespace stitching {
namespace {

constexpr int kLens = 128;
constexpr int kOutW = 256;
constexpr int kOutH = 128;
constexpr testing::RigSize kSize{kLens, kLens, kOutW, kOutH, kOutW, kOutH};
constexpr double kPi = 3.14159265358979;

// A dark frame with a soft white spot centred at (x, y) in pixel units, row 0 on top.
std::vector<uint8_t> spotFrame(double x, double y) {
    std::vector<uint8_t> frame = testing::flatFrame(kLens, kLens, 0, 0, 0);
    for (int row = 0; row < kLens; ++row) {
        for (int column = 0; column < kLens; ++column) {
            const double dx = column + 0.5 - x;
            const double dy = row + 0.5 - y;
            const double value = 255.0 * std::exp(-(dx * dx + dy * dy) / (2.0 * 2.0 * 2.0));
            uint8_t* p = &frame[(static_cast<size_t>(row) * kLens + column) * 4];
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(value));
        }
    }
    return frame;
}

struct Spot {
    double x = 0;  // pixel units; the mean is taken round the panorama's wrap
    double y = 0;
    double weight = 0;
};

Spot findSpot(const std::vector<uint8_t>& image) {
    double c = 0;
    double s = 0;
    double y = 0;
    double weight = 0;
    for (int row = 0; row < kOutH; ++row) {
        for (int column = 0; column < kOutW; ++column) {
            const double green = image[(static_cast<size_t>(row) * kOutW + column) * 4 + 1];
            const double w = green > 40 ? green : 0.0;
            const double angle = 2.0 * kPi * (column + 0.5) / kOutW;
            c += w * std::cos(angle);
            s += w * std::sin(angle);
            y += w * (row + 0.5);
            weight += w;
        }
    }
    Spot spot;
    if (weight > 0) {
        double angle = std::atan2(s, c);
        if (angle < 0) {
            angle += 2.0 * kPi;
        }
        spot = Spot{angle / (2.0 * kPi) * kOutW, y / weight, weight};
    }
    return spot;
}

// Signed column difference a - b, the shorter way round the panorama.
double columnShift(const Spot& a, const Spot& b) {
    double d = a.x - b.x;
    if (d > kOutW / 2.0) {
        d -= kOutW;
    } else if (d < -kOutW / 2.0) {
        d += kOutW;
    }
    return d;
}

double distance(const Spot& a, const Spot& b) {
    return std::hypot(columnShift(a, b), a.y - b.y);
}

struct Calibration {
    float rollDeg = 0;
    float zoom = 1;
    float pan = 0;
    float tilt = 0;
};

// Where the spot at (x, y) of a lens frame should be found once the calibration is applied
// (the circle's centre at the frame's middle): the pan and tilt move the lookup, so the spot
// moves against them; then it turns clockwise by the roll as the frame is seen and moves out
// from the centre by the distance.
std::array<double, 2> calibratedPlace(const Calibration& calib, double x, double y) {
    const double c = kLens / 2.0;
    const double a = calib.rollDeg * kPi / 180.0;
    const double dx = x - calib.pan * kLens - c;
    const double dy = y - calib.tilt * kLens - c;
    const double tx = std::cos(a) * dx - std::sin(a) * dy;
    const double ty = std::sin(a) * dx + std::cos(a) * dy;
    return {c + calib.zoom * tx, c + calib.zoom * ty};
}

template <typename Expander>
struct CalibRig {
    explicit CalibRig(int mode) : rig(kSize, mode, 0, 2) {}

    // One stitch with the spot in `lens` and the other lens dark.
    Spot draw(int lens, double x, double y, const Calibration& calib) {
        renderer::ExpanderParam& p = *rig.param;
        EXPECT_EQ(p.SetRoll(calib.rollDeg, lens), 1);
        EXPECT_EQ(p.SetZoom(calib.zoom, lens), 1);
        EXPECT_EQ(p.SetPan(calib.pan, lens), 1);
        EXPECT_EQ(p.SetTilt(calib.tilt, lens), 1);
        const std::vector<uint8_t> dark = testing::flatFrame(kLens, kLens, 0, 0, 0);
        rig.setFrame(lens, spotFrame(x, y));
        rig.setFrame(1 - lens, dark);
        return findSpot(rig.draw());
    }

    testing::StitchRig<Expander> rig;
};

struct Case {
    const char* name;
    int lens;
    double x, y;  // the spot in its lens frame
    Calibration calib;
};

template <typename Expander>
void expectCalibrationMovesSpot(int mode, const Case& c) {
    SCOPED_TRACE(std::string(c.name) + ", lens " + std::to_string(c.lens));
    CalibRig<Expander> rig(mode);
    ASSERT_NE(rig.rig.expander, nullptr);
    const Spot calibrated = rig.draw(c.lens, c.x, c.y, c.calib);
    const std::array<double, 2> moved = calibratedPlace(c.calib, c.x, c.y);
    const Spot expected = rig.draw(c.lens, moved[0], moved[1], Calibration{});
    const Spot neutral = rig.draw(c.lens, c.x, c.y, Calibration{});
    ASSERT_GT(calibrated.weight, 0);
    ASSERT_GT(expected.weight, 0);
    ASSERT_GT(neutral.weight, 0);
    EXPECT_LT(distance(calibrated, expected), 1.0)
        << "at " << calibrated.x << ", " << calibrated.y << "; expected " << expected.x << ", "
        << expected.y;
    // The calibration moves the spot measurably, so the match above says which way.
    EXPECT_GT(distance(calibrated, neutral), 4.0);
}

// The spots sit well inside each lens's own part of the panorama, clear of the seam.
const Case kTwoCameraCases[] = {
    {"roll", 0, 44, 64, {10, 1, 0, 0}},
    {"roll back", 0, 44, 64, {-10, 1, 0, 0}},
    {"roll", 1, 64, 84, {10, 1, 0, 0}},
    {"distance", 0, 64, 40, {0, 1.25f, 0, 0}},
    {"pan", 0, 44, 64, {0, 1, 0.06f, 0}},
    {"tilt", 1, 64, 84, {0, 1, 0, -0.06f}},
    {"all at once", 0, 44, 64, {-8, 1.1f, 0.03f, 0.03f}},
};

TEST(LensCalibrationStitch, TopAndBottomLensesFollowTheCalibration) {
    for (const Case& c : kTwoCameraCases) {
        expectCalibrationMovesSpot<VREqExpander>(17, c);
    }
}

TEST(LensCalibrationStitch, FrontAndBackLensesFollowTheCalibration) {
    for (const Case& c : kTwoCameraCases) {
        expectCalibrationMovesSpot<VREq2Expander>(19, c);
    }
}

// Lens 0 looks up the pole of the panorama: a turn about its axis is a shift in longitude,
// 10 degrees of 360 across the width.
TEST(LensCalibrationStitch, RollAboutThePoleLensShiftsLongitude) {
    CalibRig<VREqExpander> rig(17);
    ASSERT_NE(rig.rig.expander, nullptr);
    const Spot neutral = rig.draw(0, 44, 64, Calibration{});
    const Spot rolled = rig.draw(0, 44, 64, Calibration{10, 1, 0, 0});
    const Spot back = rig.draw(0, 44, 64, Calibration{-10, 1, 0, 0});
    EXPECT_NEAR(std::abs(columnShift(rolled, neutral)), kOutW * 10.0 / 360.0, 1.0);
    EXPECT_NEAR(columnShift(rolled, neutral), -columnShift(back, neutral), 1.0);
    EXPECT_NEAR(rolled.y, neutral.y, 1.0);
}

}  // namespace
}  // namespace stitching
