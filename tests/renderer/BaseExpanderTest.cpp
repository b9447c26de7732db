/*
 * Drives a NoExpander on a real GL context and checks what it leaves behind in GL state: viewport,
 * enabled tests, bound framebuffer and uniform values. Rig supplies the context, the parameter
 * object and the expander; a test sets parameters, calls the expander and then reads the state
 * back. GL queries need the rig's context current, so they sit inside a GlContext::Scope. The last
 * test swaps in altered shader files and checks how construction fails.
 */
#include "renderer/BaseExpander.h"
#include "renderer/BasePrimitive.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "RendererRig.h"
#include "platform/Paths.h"
#include "renderer/ExpanderException.h"
#include "renderer/NoExpander.h"

namespace renderer {
namespace {

using testrig::Rig;

TEST(BaseExpander, ViewportRule) {
    // Mode 11 fits the crop's aspect ratio into the area: 0.8716 / 0.4903 is about 1.7777, times
    // 1080 gives 1919.9, cut to 1919. At 1000 x 1200 the same ratio would need 2133 columns, so
    // the full width of 1000 is used. Eyes 1 and 2 take the left and right half of the width.
    const struct {
        int mode;
        int sub;
        int eye;
        float cropW;
        float cropH;
        int width;
        int height;
        // Given as x, y, width, height with the origin at the bottom left. Mode 0 at 1920 x 1080
        // takes a square of the shorter side, 1080, centred at (1920 - 1080) / 2 = 420. With a
        // crop of 0.5 at 400 x 200 each side is divided by it, giving 800 x 400 starting at -200,
        // -100. In mode 4, sub 1 is the upper right quarter and sub 3 the lower right one.
        GLint expected[4];
    } kCases[] = {
        {0, 0, 0, 1, 1, 1920, 1080, {420, 0, 1080, 1080}},
        {5, 0, 0, 1, 1, 1080, 1920, {0, 420, 1080, 1080}},
        {0, 0, 0, 0, 0, 1920, 1080, {420, 0, 1080, 1080}},  // the store's zero crop counts as 1
        {11, 0, 0, 0.8716f, 0.4903f, 1920, 1080, {0, 0, 1919, 1080}},
        {11, 0, 0, 0.8716f, 0.4903f, 1000, 1200, {0, 0, 1000, 1200}},
        {4, 1, 0, 1, 1, 1000, 600, {500, 300, 500, 300}},
        {4, 3, 0, 1, 1, 1000, 600, {500, 0, 500, 300}},
        {11, 0, 2, 1, 1, 1000, 600, {500, 0, 500, 600}},
        {11, 0, 1, 1, 1, 1000, 600, {0, 0, 500, 600}},
        {0, 0, 0, 0.5f, 0.5f, 400, 200, {-200, -100, 800, 400}},
        {11, 0, 0, 1e-30f, 1e-30f, 400, 200, {100, 0, 200, 200}},
    };
    Rig rig(64, 64, 64, 64, 64, 64);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    platform::GlContext::Scope scope(*rig.context);
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " sub " << c.sub << " eye "
                                          << c.eye << " " << c.width << "x" << c.height);
        rig.param->setCropForPass(std::array<float, 4>{c.cropW, c.cropH, 0, 0}.data());
        ASSERT_EQ(rig.param->SetViewInfo(c.width, c.height), 1);
        // With this off the rule uses the size from SetViewInfo; the end of the test switches it
        // on to use the output size.
        rig.param->SetUsingFBO(false);
        expander->SetViewPort(c.mode, c.sub, c.eye);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(viewport[i], c.expected[i]) << "component " << i;
        }
        EXPECT_EQ(expander->viewportWidth(), c.expected[2]);
    }
    // A vanishing crop scale in the square modes gives a huge but defined size.
    rig.param->setCropForPass(std::array<float, 4>{1e-30f, 1e-30f, 0, 0}.data());
    expander->SetViewPort(0, 0, 0);
    // 400 / 1e-30 is far beyond the range of int, where a plain conversion from float is
    // undefined. The expected width is the bound 268435456.
    EXPECT_EQ(expander->viewportWidth(), 1 << 28);
    // While drawing into the output target the rule works on the output size.
    ASSERT_EQ(rig.param->SetOutputInfo(300, 100), 1);
    rig.param->setCropForPass(std::array<float, 4>{1, 1, 0, 0}.data());
    rig.param->SetUsingFBO(true);
    expander->SetViewPort(0, 0, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 100);
    // The 400 x 200 view would also give x = (400 - 200) / 2 = 100, so it is the width of 100
    // instead of 200 that shows the output size was used.
    EXPECT_EQ(viewport[2], 100);
}

TEST(BaseExpander, PassesLeaveStencilBlendAndCullOffAndTheDrawableBound) {
    Rig rig(64, 32, 64, 64, 48, 48);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    rig.setFrame(0, testrig::fisheyeFrame(64, 32));
    // The alignas gives the plain integers the alignment that the cast to ocvr_osd_information_t
    // below needs.
    alignas(ocvr_osd_information_t) int32_t words[10] = {1, 0, 4, 4, 8, 8, 0, 0, 8, 8};
    std::vector<uint8_t> sprite(16 * 16 * 4, 200);
    ASSERT_EQ(rig.param->SetBitmap(3, 16, 16, sprite.data()), 1);
    ASSERT_EQ(rig.param->SetOSDInfo(reinterpret_cast<ocvr_osd_information_t*>(words)), 1);
    ASSERT_EQ(rig.param->SetOSDStatus(1, nullptr, 0.5f), 1);
    // The sprite, its OSD record and the stencil are set up so that the passes have state to clean
    // up; with nothing requested the checks below would say little.
    ASSERT_EQ(rig.param->SetUsingStencil(true), 1);
    for (bool readback : {true, false}) {
        for (int mode : {0, 11}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " readback " << readback);
            ASSERT_EQ(rig.param->SetExpandMode(mode), 1);
            std::vector<uint8_t> buffer(64 * 64 * 4);
            expander->drawFrame(0, readback ? buffer.data() : nullptr, nullptr, nullptr);
            // Opened after drawFrame, so the call itself runs without the test making the context
            // current for it.
            platform::GlContext::Scope scope(*rig.context);
            EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
            GLint bound = -1;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            // The drawable need not be framebuffer 0, so the binding is compared with the name the
            // context reports.
            EXPECT_EQ(static_cast<GLuint>(bound), rig.context->drawableFramebuffer());
            EXPECT_FALSE(rig.param->GetUsingFBO());
            EXPECT_TRUE(expander->lastRenderOk());
        }
    }
    // The direct pass (the ring side view's drawing) ends the same way.
    platform::GlContext::Scope scope(*rig.context);
    ASSERT_EQ(rig.param->SetExpandMode(0), 1);
    uint8_t* input = nullptr;
    rig.param->GetBuffer(0, &input);
    expander->drawFrame(input);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST(BaseExpander, PictureValuesReachTheProgram) {
    // Assuming the eight outer weights all equal edge, each kernel sums to 1 and keeps the overall
    // brightness: level 1 gives 8 * (-10/9) + 89/9 = 1 and level 8 gives 8 * (2/9) - 7/9 = 1.
    // Level 0 leaves the picture as it is.
    const struct {
        int level;
        float edge;
        float centre;
    } kCases[] = {
        {0, 0.0f, 1.0f}, {1, -10.0f / 9.0f, 89.0f / 9.0f}, {8, 2.0f / 9.0f, -7.0f / 9.0f}};
    Rig rig(32, 32, 32, 32, 32, 32);
    ASSERT_NE(rig.context, nullptr);
    auto* expander = rig.make<NoExpander>();
    rig.setFrame(0, testrig::fisheyeFrame(32, 32));
    std::vector<uint8_t> buffer(32 * 32 * 4);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.level);
        ASSERT_EQ(rig.param->SetFilter(c.level), 1);
        // The filter level is set first and a frame drawn next, because the uniforms are read back
        // as that draw left them.
        expander->drawFrame(0, buffer.data(), nullptr, nullptr);
        platform::GlContext::Scope scope(*rig.context);
        GLfloat kernel[9] = {};
        for (int i = 0; i < 9; ++i) {
            const std::string name = "fSharpness[" + std::to_string(i) + "]";
            // glGetUniformfv returns one array element per location, so each of the nine is looked
            // up by its own name.
            glGetUniformfv(expander->program(),
                           glGetUniformLocation(expander->program(), name.c_str()), &kernel[i]);
        }
        EXPECT_NEAR(kernel[0], c.edge, 1e-4);
        EXPECT_NEAR(kernel[4], c.centre, 1e-4);
        GLfloat offset[2] = {};
        glGetUniformfv(expander->program(), glGetUniformLocation(expander->program(), "fOffset[0]"),
                       &offset[0]);
        EXPECT_FLOAT_EQ(offset[0], -1.0f / 32.0f) << "one texel of the viewport";
    }
}

TEST(BaseExpander, ConstructionFollowsTheCameraType) {
    const struct {
        int type;
        float depression;
    } kCases[] = {{1, 17.0f}, {4, 30.0f}, {6, 27.5f}, {0, 27.5f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        Rig rig(32, 32, 32, 32, 32, 32);
        ASSERT_NE(rig.context, nullptr);
        // The type has to be set before the expander is made, since the depression is checked
        // right after construction. Types 6 and 0 both expect 27.5.
        rig.param->SetCameraType(c.type);
        auto* expander = rig.make<NoExpander>();
        EXPECT_EQ(expander->depression(), c.depression);
        expander->setBGColor(255, 0, 0, 0);
        EXPECT_EQ(expander->backgroundColor()[0], 1.0f) << "alpha first";
        EXPECT_EQ(expander->backgroundColor()[1], 0.0f);
        // With the crop reset the view scale is -1 whatever the zoom.
        ptzr_params_t record = rig.param->record(0);
        // A zoom of 3 makes the check meaningful: a view scale that followed the zoom would not
        // stay at -1.
        record.zoom = 3.0f;
        rig.param->SetCameraParamAll(&record);
        expander->setViewPosition(0, 0);
        EXPECT_EQ(expander->viewScale(), -1.0f);
    }
}

// A file that cannot be opened yields an empty string and no error, so the caller has to check the
// result.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes the first match only. A failed ASSERT returns from this helper alone, leaving the text
// unchanged while the calling test carries on.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Each case writes a changed copy of the shaders into a resource folder of its own.
TEST(BaseExpander, ProgramWithoutARequiredUniformFailsWithItsReason) {
    const std::filesystem::path real = std::filesystem::path(ZSS_RESOURCE_DIR) / "shaders";
    const std::string vertex = readFile(real / "Expander.vsh");
    const std::string fragment = readFile(real / "Expander.fsh");
    ASSERT_FALSE(vertex.empty());
    // Removing a uniform's use from the shader lets the GLSL compiler drop it, so its location
    // lookup fails although the program still links. The third case breaks compilation instead.
    // The reasons are compared word for word.
    const struct {
        const char* from;
        const char* to;
        bool inVertex;
        const char* reason;
    } kCases[] = {
        {"position = mEqRotateMat * position;", "", true,
         "Could not get attrib location for mEqRotateMat"},
        {"projectionMat * modelViewMat * position", "projectionMat * position", true,
         "Could not get attrib location for modelViewMat"},
        {"void main() {", "void main() { syntax error", false, "Could not create program"},
    };
    const auto base =
        std::filesystem::temp_directory_path() / ("zss-shaders-" + std::to_string(::getpid()));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.reason);
        std::string v = vertex;
        std::string f = fragment;
        replaceOnce(c.inVertex ? v : f, c.from, c.to);
        std::filesystem::create_directories(base / "shaders");
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before the expander reads it.
        std::ofstream(base / "shaders" / "Expander.vsh") << v;
        std::ofstream(base / "shaders" / "Expander.fsh") << f;
        platform::Paths::setResourceDirectoryForTesting(base);

        Rig rig(32, 32, 32, 32, 32, 32);
        ASSERT_NE(rig.context, nullptr);
        // A second context stands for the caller's, so the test can tell whether a throwing
        // construction puts back what was current before.
        auto caller = platform::GlContext::create();
        ASSERT_TRUE(caller->makeCurrent());
        try {
            rig.make<NoExpander>();
            ADD_FAILURE() << "no exception";
        } catch (const ExpanderException& e) {
            EXPECT_EQ(e.name(), "BaseExpander::initialize");
            EXPECT_EQ(e.reason(), c.reason);
        }
        EXPECT_EQ(platform::GlContext::current(), caller.get())
            << "the caller's context is current again after the failure";
        // Done while the caller's context still exists; it is destroyed at the end of this round.
        platform::GlContext::clearCurrent();
        platform::Paths::setResourceDirectoryForTesting({});
    }
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace renderer
