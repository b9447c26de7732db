/*
 * Checks VRPreviewExpander against a synthetic panorama whose colours encode direction. The
 * perspective test rebuilds the viewing ray of each pixel, turns it back into panorama coordinates
 * and compares the colour there with the read-back. Other tests cover the static matrix helpers,
 * the planet and flat strip effects, and the limits and conversions of the view setters.
 * PreviewRig selects mode 21, creates the expander and loads the panorama; a test then sets its
 * view record before drawing.
 */
#include "renderer/VRPreviewExpander.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RendererRig.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPanoWidth = 256;
constexpr int kPanoHeight = 128;

// A smooth panorama that wraps round in u: blue and red follow the azimuth, green the latitude.
std::vector<uint8_t> panorama() {
    std::vector<uint8_t> frame(static_cast<size_t>(kPanoWidth) * kPanoHeight * 4);
    for (int y = 0; y < kPanoHeight; ++y) {
        for (int x = 0; x < kPanoWidth; ++x) {
            const double u = (x + 0.5) / kPanoWidth;
            const double v = (y + 0.5) / kPanoHeight;
            uint8_t* p = &frame[(static_cast<size_t>(y) * kPanoWidth + x) * 4];
            // Sine and cosine together fix the azimuth, where one alone would repeat within a
            // turn. Values stay between 28 and 228, so the cast to a byte cannot overflow.
            p[0] = static_cast<uint8_t>(128 + 100 * std::sin(2 * kPi * u));
            p[1] = static_cast<uint8_t>(30 + 200 * v);
            p[2] = static_cast<uint8_t>(128 + 100 * std::cos(2 * kPi * u));
            p[3] = 255;
        }
    }
    return frame;
}

// Reads the current record, changes the three view fields and writes it back, so the other fields
// keep their values. Angles are in degrees; zoom is the field of view in the perspective view.
void setRecord(ExpanderParam& param, float pan, float tilt, float zoom) {
    ocvr_parameter_all_t r{};
    param.GetCameraParamAll(&r);
    r.pan = pan;
    r.tilt = tilt;
    r.zoom = zoom;
    param.SetCameraParamAll(&r);
}

// Column-major 3 x 3 part of m applied to v, or its transpose.
void apply3(const float* m, const double* v, double* out, bool transpose) {
    for (int r = 0; r < 3; ++r) {
        out[r] = 0;
        for (int c = 0; c < 3; ++c) {
            out[r] += (transpose ? m[4 * r + c] : m[4 * c + r]) * v[c];
        }
    }
}

TEST(VRPreviewExpander, LittlePlanetFactorAndStabilisation) {
    const float aspect = 16.0f / 9.0f;
    EXPECT_NEAR(VRPreviewExpander::littlePlanetFactor(90, aspect), 0.34213766, 1e-5);
    // Beyond 150 the power of a negative number would be NaN: the field counts as 150.
    for (float fov : {150.0f, 151.0f, 200.0f, 400.0f}) {
        SCOPED_TRACE(fov);
        const float f = VRPreviewExpander::littlePlanetFactor(fov, aspect);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_FLOAT_EQ(f, VRPreviewExpander::littlePlanetFactor(150, aspect));
    }
    struct Case {
        ocvr_stabilize_data_t data;
        float expected[16];
    };
    // A quaternion holds half the angle: sine and cosine of 30 degrees describe a turn of 60,
    // whose matrix has cos 60 = 0.5 and sin 60 = 0.866.
    const float s = static_cast<float>(std::sin(kPi / 6));
    const float c = static_cast<float>(std::cos(kPi / 6));
    // The data is the quaternion with its scalar first, then the shift. A length of 2 must be
    // normalised away, and an all-zero quaternion must give no rotation while the shift is still
    // applied. The matrices are column-major, so the shift stands in elements 12 to 14.
    const Case kCases[] = {
        {{1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{2, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{0, 0, 0, 0, 0.5f, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}},
        // 60 degrees about x, with the shift as translation.
        {{c, s, 0, 0, 0.1f, 0.2f, 0.3f},
         {1, 0, 0, 0, 0, 0.5f, 0.8660254f, 0, 0, -0.8660254f, 0.5f, 0, 0.1f, 0.2f, 0.3f, 1}},
    };
    for (const Case& k : kCases) {
        float m[16];
        VRPreviewExpander::stabilizeMatrix(k.data, m);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(m[i], k.expected[i], 1e-5) << "element " << i;
        }
    }
}

struct PreviewRig : testrig::Rig {
    PreviewRig(int outW, int outH, int viewW, int viewH)
        : Rig(kPanoWidth, kPanoHeight, outW, outH, viewW, viewH) {
        param->SetExpandMode(21);
        expander = make<VRPreviewExpander>();
        setFrame(0, panorama());
    }
    std::vector<uint8_t> draw(int outW, int outH) {
        // The fill value 7 shows up if nothing is drawn: neither the brightness nor the alpha
        // expected by the tests would match.
        std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * 4, 7);
        expander->drawFrame(0, out.data(), nullptr, nullptr);
        EXPECT_TRUE(expander->lastRenderOk());
        return out;
    }
    VRPreviewExpander* expander = nullptr;
};

// The read-back of the perspective view against the ray through each pixel: the output pass
// turns by -tilt (the read-back is the screen picture upside down) and keeps the output's aspect.
TEST(VRPreviewExpander, PerspectiveReadBackMatchesTheRays) {
    constexpr int kW = 96;
    constexpr int kH = 64;
    const auto frame = panorama();
    struct View {
        float pan, tilt, fov;
    };
    for (const View& view : {View{0, 0, 90}, View{60, 20, 70}, View{-130, -45, 100}}) {
        SCOPED_TRACE("pan " + std::to_string(view.pan) + " tilt " + std::to_string(view.tilt));
        // The view is square but the output is 96 x 64, so an aspect of 1.5 can come from the
        // output size alone.
        PreviewRig rig(kW, kH, 80, 80);
        ASSERT_NE(rig.expander, nullptr);
        setRecord(*rig.param, view.pan, view.tilt, view.fov);
        const auto out = rig.draw(kW, kH);
        EXPECT_FLOAT_EQ(rig.expander->lastAspect(), float(kW) / kH);

        const float aspect = float(kW) / kH;
        // Half the height of the picture plane at distance 1: tan(fov / 2), which is 1 for a field
        // of 90 degrees.
        const double top = std::tan(view.fov * kPi / 360);
        float turn[16];
        ZUBMatrix::setIdentityM(turn, 0);
        ZUBMatrix::rotateM(turn, 0, -view.tilt, 1, 0, 0);
        ZUBMatrix::rotateM(turn, 0, view.pan, 0, 1, 0);
        float look[16];
        ZUBMatrix::setIdentityM(look, 0);
        BaseExpander::gluLookAt(look, 0, 0, 0, -100, 0, 0, 0, -1, 0);
        EXPECT_TRUE(testrig::matchesReference(
            out, kW, kH, 10, [&](int x, int y, std::array<double, 4>& want) {
                // Pixel centres map to -1 to 1, with row 0 at -1. Column 0 gives 0.5 / 96 * 2 - 1,
                // about -0.99.
                const double ndcX = (x + 0.5) / kW * 2 - 1;
                const double ndcY = (y + 0.5) / kH * 2 - 1;
                const double eye[3] = {ndcX * top * aspect, ndcY * top, -1};
                double turned[3];
                double world[3];
                // Drawing applies look first and turn second, so going back from eye to world
                // undoes turn first. Swapping the two calls would give wrong rays as soon as pan
                // or tilt is not 0.
                apply3(turn, eye, turned, true);
                apply3(look, turned, world, true);
                const double length =
                    std::sqrt(world[0] * world[0] + world[1] * world[1] + world[2] * world[2]);
                const double lat = std::asin(world[1] / length) * 180 / kPi;
                // Longitude runs against u, hence the minus sign, and floor brings the result into
                // 0 to 1. A ray along -x has atan2 = pi, so u = -0.5 becomes 0.5; its latitude 0
                // gives v = 0.5, the middle of the panorama.
                double u = -std::atan2(world[2], world[0]) / (2 * kPi);
                u -= std::floor(u);
                const double v = (90 - lat) / 180;
                // Skip the poles, where the mesh's last rows fan out.
                if (std::abs(lat) > 80) {
                    return false;
                }
                want = testrig::sampleBilinear(frame, kPanoWidth, kPanoHeight, u, v);
                want[3] = 255;
                return true;
            }));
    }
}

TEST(VRPreviewExpander, LittlePlanetAndFlatStripDrawTheFrame) {
    for (int effect : {1, 2, 3}) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        PreviewRig rig(64, 64, 64, 64);
        ASSERT_NE(rig.expander, nullptr);
        rig.param->SetEffectMode(effect);
        // Effects 1 and 2 look straight down with a wide field of 160; effect 3 is the flat strip,
        // with no tilt and a zoom of 1.
        setRecord(*rig.param, 0, effect == 3 ? 0 : -90, effect == 3 ? 1 : 160);
        const auto out = rig.draw(64, 64);
        // The middle of the picture shows the panorama, not the background.
        const uint8_t* centre = &out[(32 * 64 + 32) * 4];
        // Blue and red together never fall below about 114 in the panorama and green adds at least
        // 30, so a sum over 100 holds for whatever part is in the middle.
        EXPECT_GT(centre[0] + centre[1] + centre[2], 100);
        EXPECT_EQ(centre[3], 255);
        float x = 0;
        float y = 0;
        rig.expander->getViewAngle(&x, &y);
        if (effect != 3) {
            // The planet's own turn is undone in the answer.
            EXPECT_FLOAT_EQ(x, -90);
            EXPECT_FLOAT_EQ(y, 0);
        }
    }
}

TEST(VRPreviewExpander, ViewOperations) {
    PreviewRig rig(64, 32, 64, 32);
    ASSERT_NE(rig.expander, nullptr);
    VRPreviewExpander& e = *rig.expander;
    // The field of view is held between 5.8 and 200 degrees, so 300 and 1 land on the two ends.
    e.setScale(300);
    EXPECT_FLOAT_EQ(e.fieldOfView(), 200);
    e.setScale(1);
    EXPECT_FLOAT_EQ(e.fieldOfView(), 5.8f);
    rig.param->SetEffectMode(3);
    setRecord(*rig.param, 90, 0, 1);
    e.setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(e.flatX(), -0.5f);
    // The offset is recomputed by setViewPosition, so it is called again after the switch. With
    // the same pan of 90, turning the view over moves the strip by one more unit.
    e.setRoundInversed(true);
    e.setViewPosition(0, 0);
    EXPECT_FLOAT_EQ(e.flatX(), -1.5f);
    e.setRoundInversed(false);
    e.setViewAngle(0, -30, 0);
    ocvr_parameter_all_t r{};
    rig.param->GetCameraParamAll(&r);
    // The second argument is the pan, and a negative one is stored a full turn higher: -30 + 360 =
    // 330.
    EXPECT_FLOAT_EQ(r.pan, 330);
}

}  // namespace
}  // namespace renderer
