

#include "stitching/DualToEq2Expander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stitching/StitchRig.h"

namespace stitching {
namespace {

constexpr int kInputWidth = 256;
constexpr int kInputHeight = 128;

using testing::flatFrame;
using testing::maxDifference;

// Mean of one channel over the whole image.
double meanChannel(const std::vector<uint8_t>& image, int channel) {
    const int pixels = static_cast<int>(image.size() / 4);
    return testing::meanChannel(image, pixels, channel, 0, 1);
}

// The dual-lens rig: one 2:1 input frame, camera type 3, expand mode 22.
struct DualRig : testing::StitchRig<DualToEq2Expander> {
    DualRig(int outputWidth, int outputHeight, int viewWidth, int viewHeight, int effect = 0)
        : StitchRig({kInputWidth, kInputHeight, outputWidth, outputHeight, viewWidth, viewHeight},
                    22, effect, 1) {}

    void setFrame(const std::vector<uint8_t>& frame) { StitchRig::setFrame(0, frame); }

    std::vector<uint8_t> draw(const std::vector<uint8_t>& frame, bool opticalFlow) {
        setFrame(frame);
        param->SetOpticalFlowStitch(opticalFlow ? 1 : 0);
        return StitchRig::draw();
    }

    // The colour attachment of the work framebuffer, as GL reports it.
    GLint workAttachment() {
        platform::GlContext::Scope scope(*context);
        glBindFramebuffer(GL_FRAMEBUFFER, buffers->workFramebuffer());
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        return name;
    }
};

// An optical-flow frame must leave texture 2 attached to the work framebuffer, so that the
// next shader-stitched frame draws into what is shown rather than into an orphan.
TEST(DualToEq2Expander, OpticalFlowOnThenOffShowsLiveFramesAgain) {
    DualRig d(384, 192, 384, 192);
    ASSERT_NE(d.expander, nullptr);
    const auto blue = flatFrame(kInputWidth, kInputHeight, 200, 120, 40);
    const auto red = flatFrame(kInputWidth, kInputHeight, 30, 60, 210);

    const std::vector<uint8_t> live = d.draw(blue, false);
    EXPECT_GT(meanChannel(live, 0), 100) << "the stitched view shows the frame";
    const GLuint work = d.buffers->workTexture();
    EXPECT_EQ(d.workAttachment(), static_cast<GLint>(work));

    const std::vector<uint8_t> flow = d.draw(red, true);
    EXPECT_GT(meanChannel(flow, 2), 100) << "the seam-blended frame is shown";
    EXPECT_GT(maxDifference(flow, live), 50);
    EXPECT_EQ(d.buffers->workTexture(), work);
    EXPECT_EQ(d.workAttachment(), static_cast<GLint>(work));

    const std::vector<uint8_t> again = d.draw(blue, false);
    EXPECT_LE(maxDifference(again, live), 1) << "shader-stitched frames are live again";
}

// The perspective sphere and the flat strip fill the whole output with the stitched picture: a
// flat frame stays flat. (The little planets' own projection is the shader's.)
TEST(DualToEq2Expander, PerspectiveAndFlatViewsFillTheOutput) {
    for (int effect : {0, 3}) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        DualRig d(384, 192, 384, 192, effect);
        ASSERT_NE(d.expander, nullptr);
        const std::vector<uint8_t> out =
            d.draw(flatFrame(kInputWidth, kInputHeight, 60, 160, 220), false);
        EXPECT_NEAR(meanChannel(out, 0), 60, 12);
        EXPECT_NEAR(meanChannel(out, 1), 160, 12);
        EXPECT_NEAR(meanChannel(out, 2), 220, 12);
    }
}

TEST(DualToEq2Expander, TooSmallOutputFallsBackToTheShaderSeam) {
    DualRig d(200, 100, 200, 100);
    ASSERT_NE(d.expander, nullptr);
    const auto frame = flatFrame(kInputWidth, kInputHeight, 90, 180, 20);
    const std::vector<uint8_t> shader = d.draw(frame, false);
    const std::vector<uint8_t> flow = d.draw(frame, true);
    EXPECT_GT(meanChannel(shader, 1), 100);
    EXPECT_LE(maxDifference(shader, flow), 1);
}

// The exported picture keeps its own proportions when the view's differ.
TEST(DualToEq2Expander, ReadBackUsesTheOutputAspect) {
    DualRig d(384, 192, 200, 200);
    ASSERT_NE(d.expander, nullptr);
    const auto frame = flatFrame(kInputWidth, kInputHeight, 90, 90, 90);
    d.draw(frame, false);
    EXPECT_FLOAT_EQ(d.expander->lastSphereAspect(), 2.0f);
    d.setFrame(frame);
    d.expander->drawFrame(0, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(d.expander->lastSphereAspect(), 1.0f);
}

TEST(DualToEq2Expander, FlatStripViewOperations) {
    DualRig d(384, 192, 384, 192, 3);
    ASSERT_NE(d.expander, nullptr);
    platform::GlContext::Scope scope(*d.context);
    DualToEq2Expander& e = *d.expander;

    const struct {
        float pan;
        float wantPan;
    } kPans[] = {{725, 5}, {-30, 330}, {360, 0}, {0, 0}, {359.5f, 359.5f}};
    for (const auto& c : kPans) {
        SCOPED_TRACE("pan " + std::to_string(c.pan));
        d.setRecord(10, 4, 0.7f);
        e.setViewAngle(-20, c.pan, 3);
        EXPECT_FLOAT_EQ(d.record().pan, c.wantPan);
        EXPECT_FLOAT_EQ(d.record().tilt, 4);
        EXPECT_FLOAT_EQ(d.record().zoom, 0.7f);
    }

    const struct {
        float zoom;
        float limit;
    } kScales[] = {{0.5f, 0.0489726f}, {0.4f, 0.0f}, {1.0f, 1.0979452f}};
    for (const auto& c : kScales) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom));
        d.setRecord(90, 0.25f, c.zoom);
        e.setViewPosition(0, 0);
        renderer::LimitPos x{}, y{};
        e.getLimitedPosition(&x, &y);
        EXPECT_FLOAT_EQ(x.min, 0);
        EXPECT_FLOAT_EQ(x.max, 2);
        EXPECT_NEAR(y.max, c.limit, 1e-6);
        EXPECT_NEAR(y.min, -c.limit, 1e-6);
        EXPECT_FLOAT_EQ(e.flatOffsetX(), -0.5f);
        EXPECT_FLOAT_EQ(e.flatOffsetY(), 0.25f);
    }
    e.setRoundInversed(true);
    e.setViewPosition(0, 0);
    renderer::LimitPos x{};
    e.getLimitedPosition(&x, nullptr);
    EXPECT_FLOAT_EQ(x.min, -2);
    EXPECT_FLOAT_EQ(x.max, 0);
    EXPECT_FLOAT_EQ(e.flatOffsetX(), -1.5f);
    EXPECT_FLOAT_EQ(e.flatOffsetY(), -0.25f);
}

TEST(DualToEq2Expander, SphereViewAnglesRoundTrip) {
    for (int effect : {0, 1}) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        DualRig d(384, 192, 384, 192, effect);
        ASSERT_NE(d.expander, nullptr);
        d.expander->setViewAngle(20, 30, 100);
        EXPECT_FLOAT_EQ(d.record().tilt, 20);
        EXPECT_FLOAT_EQ(d.record().pan, 30);
        EXPECT_FLOAT_EQ(d.record().zoom, 100);
        // Drawn on screen only: the little planet's own turn is undone for the caller.
        d.setFrame(flatFrame(kInputWidth, kInputHeight, 50, 50, 50));
        d.expander->drawFrame(0, nullptr, nullptr, nullptr);
        float tilt = 0;
        float pan = 0;
        d.expander->getViewAngle(&tilt, &pan);
        EXPECT_FLOAT_EQ(tilt, 20);
        EXPECT_FLOAT_EQ(pan, 30);
    }
}

// A dual-fisheye frame whose 155 lens (left circle) has one tint and 235 lens (right circle)
// another; outside both circles it is black.
std::vector<uint8_t> tintedDualFrame(int width, int height, const uint8_t left[3],
                                     const uint8_t right[3]) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4, 0);
    const double r = height / 2.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool isLeft = x < width / 2;
            const double cx = isLeft ? width / 4.0 : 3 * width / 4.0;
            if (std::hypot(x + 0.5 - cx, y + 0.5 - r) >= r) {
                continue;
            }
            uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            const uint8_t* tint = isLeft ? left : right;
            p[0] = tint[0];
            p[1] = tint[1];
            p[2] = tint[2];
            p[3] = 255;
        }
    }
    return frame;
}

TEST(DualToEq2Expander, ColourMatchingDrawsTintedLensesTogether) {
    DualRig d(384, 192, 384, 192);
    ASSERT_NE(d.expander, nullptr);
    const uint8_t warm[3] = {112, 120, 128};  // BGR: the 155 lens sees red
    const uint8_t cool[3] = {128, 120, 112};  // the 235 lens sees blue
    const auto frame = tintedDualFrame(kInputWidth, kInputHeight, warm, cool);
    for (int i = 0; i < 3; ++i) {
        d.draw(frame, false);
    }
    const auto* gains = d.expander->lastGains();
    // Red is lowered on the warm lens and raised on the cool one; blue the other way round.
    EXPECT_LT(gains[0].r, gains[1].r);
    EXPECT_GT(gains[0].b, gains[1].b);
    EXPECT_LT(gains[0].r, 1.0f);
    EXPECT_GT(gains[1].r, 1.0f);
    // The stitched picture: the red-blue difference of the 155 lens's part (above the band)
    // and the 235 lens's part (below it) has shrunk from the inputs' 32.
    std::vector<uint8_t> work(384 * 192 * 4);
    {
        platform::GlContext::Scope scope(*d.context);
        glBindTexture(GL_TEXTURE_2D, d.buffers->workTexture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, work.data());
    }
    const double upper =
        testing::meanChannel(work, 384, 2, 0, 50) - testing::meanChannel(work, 384, 0, 0, 50);
    const double lower =
        testing::meanChannel(work, 384, 2, 110, 192) - testing::meanChannel(work, 384, 0, 110, 192);
    EXPECT_LT(std::abs(upper - lower), 32.0 * 0.8);
}

// The stitched picture (texture 2) has the 155 lens's content on top, the 235 lens's below,
// and the seam inside the band between 62.5 and 77.5 degrees from the top, near 73 degrees.
TEST(DualToEq2Expander, EachLensLandsInItsPartOfTheSphere) {
    DualRig d(384, 192, 384, 192);
    ASSERT_NE(d.expander, nullptr);
    ASSERT_GE(d.expander->location(renderer::BaseExpander::iCalcPosInShader), 0);
    ASSERT_GE(d.expander->location(renderer::BaseExpander::calcPosMat1), 0);
    ASSERT_GE(d.expander->location(renderer::BaseExpander::RSCompLUT), 0);
    const uint8_t red[3] = {0, 0, 230};
    const uint8_t blue[3] = {230, 0, 0};
    d.draw(tintedDualFrame(kInputWidth, kInputHeight, red, blue), false);
    std::vector<uint8_t> work(384 * 192 * 4);
    {
        platform::GlContext::Scope scope(*d.context);
        glBindTexture(GL_TEXTURE_2D, d.buffers->workTexture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, work.data());
    }
    auto mean = [&](int channel, double fromDeg, double toDeg) {
        double sum = 0;
        int count = 0;
        for (int y = static_cast<int>(fromDeg / 180 * 192); y < static_cast<int>(toDeg / 180 * 192);
             ++y) {
            for (int x = 0; x < 384; ++x) {
                sum += work[(static_cast<size_t>(y) * 384 + x) * 4 + channel];
                ++count;
            }
        }
        return sum / count;
    };
    EXPECT_GT(mean(2, 0, 55), 180) << "155 lens above the band";
    EXPECT_LT(mean(0, 0, 55), 40);
    EXPECT_GT(mean(0, 85, 180), 180) << "235 lens below the band";
    EXPECT_LT(mean(2, 85, 180), 40);
    // The seam: the first row from the top where the 235 lens's blue outweighs the red.
    int seamRow = -1;
    for (int y = 0; y < 192 && seamRow < 0; ++y) {
        const double degree = 180.0 * (y + 0.5) / 192;
        if (mean(0, degree, degree + 180.0 / 192) > mean(2, degree, degree + 180.0 / 192)) {
            seamRow = y;
        }
    }
    const double seamDeg = 180.0 * (seamRow + 0.5) / 192;
    EXPECT_GT(seamDeg, 70.0);
    EXPECT_LT(seamDeg, 76.0);
}

TEST(DualToEq2Expander, LittlePlanetFactorStaysFiniteBeyond150) {
    EXPECT_NEAR(DualToEq2Expander::littlePlanetFactor(100, 1), 0.21962177, 1e-6);
    EXPECT_NEAR(DualToEq2Expander::littlePlanetFactor(150, 1), 0.08724055, 1e-6);
    for (float fov = 150; fov <= 400; fov += 12.5f) {
        SCOPED_TRACE("field " + std::to_string(fov));
        EXPECT_FLOAT_EQ(DualToEq2Expander::littlePlanetFactor(fov, 1),
                        DualToEq2Expander::littlePlanetFactor(150, 1));
    }
    EXPECT_TRUE(std::isfinite(DualToEq2Expander::littlePlanetFactor(NAN, 1.5f)));
}

// A smooth picture in each lens circle: gradients across the circle, as the camera sees a scene.
std::vector<uint8_t> smoothDualFrame(int width, int height) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            const int u = x % (width / 2);
            p[0] = static_cast<uint8_t>(30 + 190 * u / (width / 2));
            p[1] = static_cast<uint8_t>(40 + 170 * y / height);
            p[2] = static_cast<uint8_t>(x < width / 2 ? 200 - 120 * y / height
                                                      : 60 + 150 * u / (width / 2));
            p[3] = 255;
        }
    }
    return frame;
}

// A sharp picture: 8-pixel checks of two colours per lens.
std::vector<uint8_t> checkedDualFrame(int width, int height) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = static_cast<uint8_t>(dark ? 40 : 200);
            p[1] = static_cast<uint8_t>(dark ? 60 : 180);
            p[2] = static_cast<uint8_t>(x < width / 2 ? 220 : 50);
        }
    }
    return frame;
}

// One frame drawn twice by fresh rigs: first with way(expander, 0), then with way(expander, 1)
// applied before the draw; the read-backs (none for a frame only shown), the drawables and the
// stitched pictures of both.
struct TwoWays {
    std::vector<uint8_t> pictures[2];
    std::vector<uint8_t> screens[2];
    std::vector<uint8_t> works[2];
};

template <typename Way>
TwoWays drawTwoWays(const std::vector<uint8_t>& frame, int outputWidth, int effect,
                    bool opticalFlow, Way way, bool readBack = true) {
    TwoWays out;
    const int outputHeight = outputWidth / 2;
    for (int i = 0; i < 2; ++i) {
        DualRig d(outputWidth, outputHeight, 96, 64, effect);
        if (d.expander == nullptr) {
            ADD_FAILURE() << "no rig";
            return out;
        }
        {
            platform::GlContext::Scope scope(*d.context);
            way(d, i);
        }
        if (readBack) {
            out.pictures[i] = d.draw(frame, opticalFlow);
        } else {
            d.setFrame(frame);
            d.param->SetOpticalFlowStitch(opticalFlow ? 1 : 0);
            d.expander->drawFrame(0, nullptr, nullptr, nullptr);
        }
        out.works[i].resize(static_cast<size_t>(outputWidth) * outputHeight * 4);
        platform::GlContext::Scope scope(*d.context);
        EXPECT_TRUE(d.context->readDrawable(out.screens[i]).ok());
        glBindTexture(GL_TEXTURE_2D, d.buffers->workTexture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.works[i].data());
    }
    return out;
}

// The two ways give the same pictures within one level.
void expectSamePictures(const TwoWays& two) {
    EXPECT_LE(maxDifference(two.pictures[0], two.pictures[1]), 1) << "read-back";
    EXPECT_LE(maxDifference(two.screens[0], two.screens[1]), 1) << "drawable";
    EXPECT_LE(maxDifference(two.works[0], two.works[1]), 1) << "stitched picture";
}

const uint8_t kWarm[3] = {60, 120, 220};
const uint8_t kCool[3] = {210, 140, 70};

// The stitch, view and display passes drawn with their smaller programs give the picture of the
// whole program, within one level, for the view effects, sharpening and tinted lenses.
TEST(DualToEq2Expander, PassProgramsDrawWhatTheWholeProgramDraws) {
    const auto frame = tintedDualFrame(kInputWidth, kInputHeight, kWarm, kCool);
    const struct {
        int effect;
        int filter;
        bool readBack;
    } kCases[] = {{3, 0, true}, {3, 4, true}, {0, 0, true}, {1, 0, true}, {0, 0, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("effect " + std::to_string(c.effect) + " filter " + std::to_string(c.filter) +
                     (c.readBack ? " read back" : " shown"));
        expectSamePictures(drawTwoWays(
            frame, 192, c.effect, false,
            [&](DualRig& d, int whole) {
                ASSERT_EQ(d.param->SetFilter(c.filter), 1);
                d.expander->setForcedFeatures(whole == 1 ? renderer::BaseExpander::kFeatureAll
                                                         : 0u);
            },
            c.readBack));
    }
}

// A shown first frame whose one-time work was done step by step beforehand is the frame drawn at
// once: the colour matching counts the frame once (its gains smooth
// over frames, so a frame counted twice moves them).
TEST(DualToEq2Expander, AFirstFrameDrawnAfterItsStepsIsTheOneDrawnAtOnce) {
    const uint8_t warm[3] = {112, 120, 128};
    const uint8_t cool[3] = {128, 120, 112};
    const auto frame = tintedDualFrame(kInputWidth, kInputHeight, warm, cool);
    for (int effect : {0, 3}) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        std::vector<uint8_t> screens[2];
        renderer::CColorMatching::RGB_f gains[2][2];
        for (int stepped = 0; stepped < 2; ++stepped) {
            DualRig d(192, 96, 96, 64, effect);
            ASSERT_NE(d.expander, nullptr);
            d.setFrame(frame);
            // A running movie's frame: the gains smooth over the frames before.
            ASSERT_EQ(d.param->SetColorMatching(0), 1);
            if (stepped == 1) {
                int steps = 0;
                while (d.expander->prepare(steps)) {
                    ++steps;
                }
                EXPECT_GE(steps, 3) << "the work spread over calls";
            }
            d.expander->drawFrame(0, nullptr, nullptr, nullptr);
            ASSERT_TRUE(d.expander->lastRenderOk());
            std::copy(d.expander->lastGains(), d.expander->lastGains() + 2, gains[stepped]);
            platform::GlContext::Scope scope(*d.context);
            ASSERT_TRUE(d.context->readDrawable(screens[stepped]).ok());
        }
        EXPECT_EQ(maxDifference(screens[0], screens[1]), 0);
        EXPECT_NE(gains[0][0].r, 1.0f) << "the frame's lenses are matched";
        for (int lens = 0; lens < 2; ++lens) {
            EXPECT_EQ(gains[0][lens].r, gains[1][lens].r);
            EXPECT_EQ(gains[0][lens].g, gains[1][lens].g);
            EXPECT_EQ(gains[0][lens].b, gains[1][lens].b);
        }
    }
}

// The unmoved flat strip at the output size is the stitched picture: its read-back takes the
// stitched target directly and equals the one through the output pass; a moved strip still goes
// through the pass.
TEST(DualToEq2Expander, UnmovedFlatStripReadsTheStitchedPictureDirectly) {
    const auto frame = tintedDualFrame(kInputWidth, kInputHeight, kWarm, kCool);
    for (const float pan : {0.0f, 90.0f}) {
        SCOPED_TRACE(pan);
        bool direct[2] = {};
        const TwoWays two = drawTwoWays(frame, 192, 3, false, [&](DualRig& d, int throughPass) {
            d.setRecord(pan, 0, 1.0f);
            d.expander->setDirectReadBack(throughPass == 0);
        });
        expectSamePictures(two);
        // A third draw, to see which way the read-back went.
        for (int throughPass = 0; throughPass < 2; ++throughPass) {
            DualRig d(192, 96, 96, 64, 3);
            ASSERT_NE(d.expander, nullptr);
            d.setRecord(pan, 0, 1.0f);
            d.expander->setDirectReadBack(throughPass == 0);
            (void)d.draw(frame, false);
            direct[throughPass] = d.expander->lastReadBackDirect();
        }
        EXPECT_EQ(direct[0], pan == 0.0f);
        EXPECT_FALSE(direct[1]);
    }
}

// The stitch draws with a coarser grid than the primitive's own: the read-back stays within two
// levels of the full grid's on a smooth picture, and above 45 dB on a sharp one.
TEST(DualToEq2Expander, CoarserStitchGridKeepsThePicture) {
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        int worst;
        double psnr;
    } kCases[] = {{"smooth", smoothDualFrame(kInputWidth, kInputHeight), 2, 60.0},
                  {"checks", checkedDualFrame(kInputWidth, kInputHeight), 255, 45.0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const TwoWays two = drawTwoWays(c.frame, 1920, 3, false, [](DualRig& d, int full) {
            if (full == 1) {
                d.expander->setMeshGrid(DualToEq2Primitive::DEFAULT_X_NUM,
                                        DualToEq2Primitive::DEFAULT_Y_NUM);
            }
        });
        double squares = 0;
        int worst = 0;
        for (size_t i = 0; i < two.pictures[0].size(); ++i) {
            const int diff = std::abs(int(two.pictures[0][i]) - int(two.pictures[1][i]));
            worst = std::max(worst, diff);
            squares += double(diff) * diff;
        }
        const double mean = std::max(squares / double(two.pictures[0].size()), 1e-12);
        const double psnr = 10 * std::log10(255.0 * 255.0 / mean);
        EXPECT_LE(worst, c.worst) << "psnr " << psnr;
        EXPECT_GE(psnr, c.psnr);
    }
}

// Each lens draws only the grid rows that can reach its circle; the picture is the one drawn
// over the whole grid, for each camera type and with a calibrated (turned) lens.
TEST(DualToEq2Expander, LensRowsOutsideTheCircleAreNotDrawn) {
    const auto frame = checkedDualFrame(kInputWidth, kInputHeight);
    const struct {
        int cameraType;
        float yawDeg;
    } kCases[] = {{3, 0.0f}, {4, 0.0f}, {5, 0.0f}, {6, 0.0f}, {3, 8.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("type " + std::to_string(c.cameraType) + " yaw " + std::to_string(c.yawDeg));
        expectSamePictures(drawTwoWays(frame, 384, 3, false, [&](DualRig& d, int whole) {
            d.param->SetCameraType(c.cameraType);
            ocvr_factory_calib_t calib = d.param->factoryCalib();
            calib.yaw = c.yawDeg;
            calib.pitch = c.yawDeg / 2;
            d.param->SetFactoryCalib(&calib);
            d.expander->setLensRowCulling(whole == 0);
        }));
    }
}

// The optical-flow seam that reads back, joins and uploads only its band gives the picture of the
// one that does so with the whole frame, within one level, on a smooth and on a sharp frame.
TEST(DualToEq2Expander, BandOnlyOpticalFlowSeamEqualsTheWholeFrameOne) {
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
    } kCases[] = {{"smooth", smoothDualFrame(kInputWidth, kInputHeight)},
                  {"checks", checkedDualFrame(kInputWidth, kInputHeight)}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        expectSamePictures(drawTwoWays(c.frame, 384, 3, true, [](DualRig& d, int whole) {
            d.expander->setBandOnlySeam(whole == 0);
        }));
    }
}

// Turned views: the fixed turn of expand mode 23 for each way the camera was held, and a
// stabilising rotation in mode 22. The views shown with no read-back and the read-backs agree
// (the drawable holds its rows bottom first), the flat picture is not black, and the flat
// picture's centre shows what the perspective view looks at, as both turn the same scene. The
// pass programs draw what the whole program draws.
TEST(DualToEq2Expander, TurnedViewsShowWhatTheyReadBackAndAgreeWithEachOther) {
    const auto frame = smoothDualFrame(kInputWidth, kInputHeight);
    const struct {
        int mode;
        int viewMode;
        ocvr_stabilize_data_t turn;  // w, x, y, z, shift
    } kCases[] = {
        {22, 0, {1, 0, 0, 0, 0, 0, 0}},  {23, 0, {1, 0, 0, 0, 0, 0, 0}},
        {23, 7, {1, 0, 0, 0, 0, 0, 0}},  {23, 20, {1, 0, 0, 0, 0, 0, 0}},
        {23, 23, {1, 0, 0, 0, 0, 0, 0}}, {22, 0, {0.9f, 0.3f, 0.2f, 0.1f, 0, 0, 0}},
    };
    constexpr int kWidth = 192;
    constexpr int kHeight = 96;
    for (const auto& c : kCases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " view mode " + std::to_string(c.viewMode) +
                     " turn x " + std::to_string(c.turn.qx));
        std::vector<uint8_t> centres[2];
        for (int effect : {3, 0}) {
            SCOPED_TRACE("effect " + std::to_string(effect));
            // Shown, read back, read back with the whole program.
            std::vector<uint8_t> pictures[3];
            for (int readBack = 0; readBack < 3; ++readBack) {
                testing::StitchRig<DualToEq2Expander> d(
                    {kInputWidth, kInputHeight, kWidth, kHeight, kWidth, kHeight}, c.mode, effect,
                    1);
                ASSERT_NE(d.expander, nullptr);
                ASSERT_EQ(d.param->SetViewMode(c.viewMode), 1);
                ASSERT_EQ(d.param->SetStabilizeData(&c.turn), 1);
                d.setFrame(0, frame);
                if (readBack > 0) {
                    if (readBack == 2) {
                        d.expander->setForcedFeatures(renderer::BaseExpander::kFeatureAll);
                    }
                    pictures[readBack] = d.draw();
                    continue;
                }
                d.expander->drawFrame(0, nullptr, nullptr, nullptr);
                std::vector<uint8_t> screen;
                platform::GlContext::Scope scope(*d.context);
                ASSERT_TRUE(d.context->readDrawable(screen).ok());
                // Bottom row first, RGBA: turned into the read-back's rows and byte order.
                pictures[0].resize(screen.size());
                const size_t row = static_cast<size_t>(kWidth) * 4;
                for (int y = 0; y < kHeight; ++y) {
                    const uint8_t* from = &screen[(kHeight - 1 - y) * row];
                    uint8_t* to = &pictures[0][y * row];
                    for (size_t x = 0; x < row; x += 4) {
                        to[x] = from[x + 2];
                        to[x + 1] = from[x + 1];
                        to[x + 2] = from[x];
                        to[x + 3] = from[x + 3];
                    }
                }
            }
            EXPECT_LE(maxDifference(pictures[0], pictures[1]), 2) << "shown against read back";
            EXPECT_LE(maxDifference(pictures[1], pictures[2]), 1) << "pass against whole program";
            EXPECT_GT(meanChannel(pictures[1], 1), 30) << "not black";
            // The 2 x 2 pixels about the centre.
            std::vector<uint8_t>& centre = centres[effect == 3 ? 0 : 1];
            for (int y = kHeight / 2 - 1; y <= kHeight / 2; ++y) {
                for (int x = kWidth / 2 - 1; x <= kWidth / 2; ++x) {
                    const uint8_t* p = &pictures[1][(static_cast<size_t>(y) * kWidth + x) * 4];
                    centre.insert(centre.end(), p, p + 3);
                }
            }
        }
        EXPECT_LE(maxDifference(centres[0], centres[1]), 6) << "flat and perspective centres";
    }
}

// The sphere view stitches only the part of the picture it samples, and shows exactly what the
// whole stitch shows: looking ahead, across the seam, at the poles, wide and narrow, turned by a
// stabilising rotation, read back and only shown. Texels left out keep the previous frame's
// flat colour, so a texel the view needs and the part lacks shows up. The little planet, drawn
// by the shader, stitches the whole picture.
TEST(DualToEq2Expander, SphereViewStitchesOnlyWhatItShows) {
    constexpr int kWidth = 384;
    constexpr int kHeight = 216;
    const auto before = flatFrame(kInputWidth, kInputHeight, 20, 250, 20);
    const auto frame = checkedDualFrame(kInputWidth, kInputHeight);
    const ocvr_stabilize_data_t still{1, 0, 0, 0, 0, 0, 0};
    const ocvr_stabilize_data_t turned{0.9f, 0.3f, 0.2f, 0.1f, 0, 0, 0};
    const struct {
        const char* name;
        float pan;
        float tilt;
        float fieldOfView;
        bool readBack;
        int effect;
        const ocvr_stabilize_data_t* turn;
        double maxShare;  // of the whole picture, stitched
    } kCases[] = {
        {"ahead", 0, 0, 90, true, 0, &still, 0.5},
        {"ahead, shown", 0, 0, 90, false, 0, &still, 0.5},
        {"across the seam", 180, 0, 90, true, 0, &still, 0.5},
        {"across the seam, shown", -180, 0, 90, false, 0, &still, 0.5},
        {"just left of the seam", 170, 10, 60, true, 0, &still, 0.3},
        {"just right of the seam", -165, -10, 60, false, 0, &still, 0.3},
        {"up at the pole", 30, 90, 90, true, 0, &still, 0.6},
        {"down at the pole, shown", -60, -90, 90, false, 0, &still, 0.6},
        {"near the top", 100, 75, 60, true, 0, &still, 0.6},
        {"narrow", 45, 20, 20, true, 0, &still, 0.1},
        {"wide", 0, 0, 150, true, 0, &still, 1.0},
        {"widest, shown", 120, -30, 170, false, 0, &still, 1.0},
        {"turned", 40, 30, 90, true, 0, &turned, 0.6},
        {"turned, shown", 200, -20, 90, false, 0, &turned, 0.6},
        {"little planet", 0, 0, 90, true, 1, &still, 1.0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pictures[2];
        std::vector<uint8_t> screens[2];
        int64_t stitched[2] = {};
        for (int part = 0; part < 2; ++part) {
            DualRig d(kWidth, kHeight, kWidth / 2, kHeight / 2, c.effect);
            ASSERT_NE(d.expander, nullptr);
            ASSERT_EQ(d.param->SetStabilizeData(c.turn), 1);
            d.setRecord(c.pan, c.tilt, c.fieldOfView);
            (void)d.draw(before, false);
            d.expander->setViewFootprint(part == 1);
            if (c.readBack) {
                pictures[part] = d.draw(frame, false);
            } else {
                d.setFrame(frame);
                d.expander->drawFrame(0, nullptr, nullptr, nullptr);
            }
            stitched[part] = d.expander->lastStitchedPixels();
            platform::GlContext::Scope scope(*d.context);
            ASSERT_TRUE(d.context->readDrawable(screens[part]).ok());
        }
        EXPECT_EQ(maxDifference(pictures[0], pictures[1]), 0) << "read-back";
        EXPECT_EQ(maxDifference(screens[0], screens[1]), 0) << "drawable";
        EXPECT_GT(meanChannel(screens[1], 0), 30) << "the frame is shown";
        EXPECT_EQ(stitched[0], int64_t{kWidth} * kHeight);
        EXPECT_LE(stitched[1], c.maxShare * kWidth * kHeight);
    }
}

}  // namespace
}  // namespace stitching
