/*
 * Pins the lens curves, the choice of lens model for colour matching and the gamma tables to known
 * numbers. The lens tests compare the lookup by model number and angle with the curve functions
 * behind it, which take the angle as a share of the maximum. The gamma tests check fixed entries,
 * the thinned tables for the shader, and that each curve undoes the other. No GL context is
 * needed, as everything here is plain arithmetic.
 */
#include "renderer/LensCompensation.h"

#include <gtest/gtest.h>

#include "renderer/BaseExpander.h"
#include "renderer/GammaTable.h"
#include "renderer/ZUBMath.h"

namespace renderer {
namespace {

TEST(LensCompensation, RadiusAtGivenAngles) {
    const struct {
        int model;
        double degrees;
        double radius;
    } kCases[] = {{4, 107.0, 0.95619}, {3, 73.0, 0.94979}, {1, 90.0, 0.80030}, {8, 110.5, 0.98470}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.model);
        EXPECT_NEAR(lensModelRadius(c.model, ZUBMath::toRadians(c.degrees)), c.radius, 5e-6);
    }
    // The curve takes angle over maximum angle: 107 degrees is 1.8675 rad, and 1.8675 / 2.0508 =
    // 0.9106. The result must equal the model 4 row above.
    EXPECT_NEAR(lens_compensation_KT430_235(1.8675022996339325 / 2.050761871093337), 0.95619, 5e-6);
}

TEST(LensCompensation, EveryModelReachesTheCircleEdgeAtItsMaximumAngle) {
    // The order is the model number less one, so model 4 is entry 3. A new model needs its
    // function in the matching place.
    double (*const functions[])(double) = {lens_compensation_KT410,
                                           lens_compensation_KT420,
                                           lens_compensation_KT430_155,
                                           lens_compensation_KT430_235,
                                           lens_compensation_KT430_155_WO_COVER,
                                           lens_compensation_KT430_235_WO_COVER,
                                           lens_compensation_KT430_155_WATERPROOF_UNDERWATER,
                                           lens_compensation_KT430_235_WATERPROOF_UNDERWATER,
                                           lens_compensation_KT430_155_WATERPROOF_IN_AIR,
                                           lens_compensation_KT430_235_WATERPROOF_IN_AIR};
    for (int model = 1; model <= 10; ++model) {
        SCOPED_TRACE(model);
        const double atEdge = functions[model - 1](1.0);
        EXPECT_GE(atEdge, 0.99);
        EXPECT_LE(atEdge, 1.0);
        EXPECT_DOUBLE_EQ(atEdge, lensModelRadius(model, lensModelMaxAngleRad(model)));
        // An angle below zero gives exactly 0, and 10 rad, far past a full turn, must still give a
        // bounded radius.
        EXPECT_EQ(lensModelRadius(model, -0.1), 0.0);
        EXPECT_LE(lensModelRadius(model, 10.0), 1.1);
    }
    EXPECT_EQ(lensModelRadius(0, 1.0), lensModelRadius(2, 1.0)) << "unknown models use model 2";
}

TEST(LensCompensation, LensModelForColourMatching) {
    // Camera types outside 1 to 6, here 0 and 7, fall back to model 2 for both lenses.
    const struct {
        int cameraType;
        int lens0;
        int lens1;
    } kCases[] = {{1, 1, 1}, {2, 2, 2},  {3, 3, 4}, {4, 5, 6},
                  {5, 7, 8}, {6, 9, 10}, {0, 2, 2}, {7, 2, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.cameraType);
        int model = -1;
        BaseExpander::getLensModelforCM(&model, c.cameraType, 0);
        EXPECT_EQ(model, c.lens0);
        BaseExpander::getLensModelforCM(&model, c.cameraType, 1);
        EXPECT_EQ(model, c.lens1);
    }
}

TEST(GammaTable, KnownRowsEndpointsAndShaderTables) {
    const float* gamma = GammaTable::gammaLut();
    const float* inverse = GammaTable::degammaLut();
    EXPECT_FLOAT_EQ(gamma[1], 1.74f);
    EXPECT_FLOAT_EQ(gamma[128], 228.33f);
    EXPECT_FLOAT_EQ(inverse[248], 191.92f);
    EXPECT_EQ(degamma(255), 255.0f);
    EXPECT_EQ(degamma(0), 0.0f);
    EXPECT_EQ(gamma[256], 255.0f);
    EXPECT_EQ(inverse[256], 255.0f);
    for (int i = 1; i < GammaTable::kSize; ++i) {
        ASSERT_GE(gamma[i], gamma[i - 1]) << i;
        ASSERT_GE(inverse[i], inverse[i - 1]) << i;
    }
    float shader[GammaTable::kShaderSize + 1];
    // A guard value just past the table: a copy that writes one float too many would overwrite it.
    shader[GammaTable::kShaderSize] = -7.0f;
    getGammaLut(shader);
    EXPECT_EQ(shader[GammaTable::kShaderSize - 1], 255.0f);
    EXPECT_EQ(shader[GammaTable::kShaderSize], -7.0f) << "exactly 129 floats";
    // The shader table takes every second entry of the full one: 20 comes from 40, 64 from 128 and
    // 128 from 256.
    EXPECT_EQ(shader[20], gamma[40]);
    getDegammaLut(shader);
    EXPECT_EQ(shader[64], inverse[128]);
    // A null destination has to be tolerated; returning without a crash is the whole check.
    getGammaLut(nullptr);
}

// Looking one curve up with the other's value (linear interpolation) gives the input back. Near
// white the inverse curve rises about eight steps per encoded step, so interpolating it between
// entries costs up to half a step there; everywhere else both directions agree within 0.25.
TEST(GammaTable, CurvesInvertEachOther) {
    const float* gamma = GammaTable::gammaLut();
    const float* inverse = GammaTable::degammaLut();
    // Reads entry i + 1 as well, so an input of 255 needs entry 256 to exist. For 1.74 the result
    // lies 0.74 of the way from entry 1 to entry 2.
    const auto lookUp = [](const float* table, float v) {
        const int i = static_cast<int>(v);
        const float f = v - static_cast<float>(i);
        return table[i] + (table[i + 1] - table[i]) * f;
    };
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(lookUp(gamma, inverse[i]), i, 0.25);
        EXPECT_NEAR(lookUp(inverse, gamma[i]), i, gamma[i] < 250.0f ? 0.25 : 0.6);
    }
}

}  // namespace
}  // namespace renderer
