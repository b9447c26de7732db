/*
 * Checks how BufferControl uploads frames, builds its render targets and frees its GL objects, by
 * reading textures and framebuffer state back from a real context. The fixture makes that context
 * current and collects log lines, since several refusals are recognised by their message. A test
 * calls createBuffer() with the context before anything else on the buffers. The last test covers
 * the GL error helper on its own, with a context and log sink of its own.
 */
#include "renderer/BufferControl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/GlContext.h"
#include "platform/Log.h"
#include "renderer/GlUtils.h"

namespace renderer {
namespace {

class BufferControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = platform::GlContext::create();
        ASSERT_NE(context_, nullptr);
        ASSERT_TRUE(context_->makeCurrent());
        platform::Log::setSinkForTesting(
            [this](std::string_view line) { lines_.emplace_back(line); });
    }
    // The order matters: the sink writes into lines_ and goes first, and the buffers are freed
    // while their context is still current, so their GL deletes reach it.
    void TearDown() override {
        platform::Log::setSinkForTesting({});
        buffers_.reset();
        platform::GlContext::clearCurrent();
    }

    std::unique_ptr<platform::GlContext> context_;
    // Built together with the fixture, before SetUp() has made a context; GL work starts with
    // createBuffer().
    std::unique_ptr<BufferControl> buffers_ = std::make_unique<BufferControl>();
    std::vector<std::string> lines_;
};

// The input texture stores the host's BGRA bytes unchanged (read as RGBA they come back as they
// went in); its swizzle turns them for the shaders.
void readInputTexels(uint32_t texture, std::vector<uint32_t>& texels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // glGetTexImage ignores the swizzle and writes the whole level without knowing the vector's
    // size, so the caller must size texels for the full texture.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    GLint swizzle[4] = {};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    EXPECT_EQ(swizzle[0], GL_BLUE);
    EXPECT_EQ(swizzle[1], GL_GREEN);
    EXPECT_EQ(swizzle[2], GL_RED);
    EXPECT_EQ(swizzle[3], GL_ALPHA);
}

uint32_t firstTexel(uint32_t texture) {
    // Sized for the 4 x 2 frames of the upload test; a larger texture would write past the end.
    std::vector<uint32_t> texels(4 * 2);
    readInputTexels(texture, texels);
    return texels[0];
}

TEST_F(BufferControlTest, UploadsKeepThePreviousFrameForNullAndNeedTheContext) {
    ASSERT_TRUE(buffers_->createBuffer(context_.get()));
    // On a little-endian machine 0xFF112233 lies in memory as 33 22 11 FF, which is blue, green,
    // red, alpha.
    std::vector<uint32_t> frame(4 * 2, 0xFF112233u);
    ASSERT_TRUE(buffers_->getRGBTexture(reinterpret_cast<uint8_t*>(frame.data()), 4, 2));
    EXPECT_EQ(firstTexel(buffers_->inputTexture()), 0xFF112233u);
    EXPECT_TRUE(buffers_->getRGBTexture(nullptr, 4, 2));
    EXPECT_EQ(firstTexel(buffers_->inputTexture()), 0xFF112233u);
    std::vector<uint32_t> next(4 * 2, 0xFF445566u);
    ASSERT_TRUE(buffers_->getRGBTexture(reinterpret_cast<uint8_t*>(next.data()), 4, 2));
    EXPECT_EQ(firstTexel(buffers_->inputTexture()), 0xFF445566u) << "updated in place";

    // Another context current: the renderer's uploads are refused and logged.
    auto other = platform::GlContext::create();
    ASSERT_TRUE(other->makeCurrent());
    lines_.clear();
    EXPECT_FALSE(buffers_->getRGBTexture(nullptr, nullptr, 4, 2));
    EXPECT_FALSE(buffers_->getRGBTexture(reinterpret_cast<uint8_t*>(next.data()), 4, 2));
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_[0], "No video texture cache");
    // TearDown frees the buffers in whichever context is current, so the fixture's own has to be
    // back by then.
    ASSERT_TRUE(context_->makeCurrent());
}

// A rebuilt target replaces its framebuffer, and nothing of the set outlives the buffers.
TEST_F(BufferControlTest, TargetsRebuiltAndTheWholeSetDeletedWithTheBuffers) {
    ASSERT_TRUE(buffers_->createBuffer(context_.get()));
    buffers_->setOutputTexture(16, 8, true);
    const GLuint first = buffers_->outputFramebuffer();
    // This overload with id 2 builds the work target, whose framebuffer and texture are checked
    // below along with the output ones.
    buffers_->setOutputTexture(2, 16, 8, true, true);
    buffers_->setOutputTexture(32, 16, true);
    EXPECT_FALSE(glIsFramebuffer(first)) << "the old framebuffer went with the rebuild";
    EXPECT_TRUE(buffers_->outputTargetHasSize(32, 16));
    std::vector<uint32_t> frame(4 * 2, 0xFF112233u);
    ASSERT_TRUE(buffers_->getRGBTexture(reinterpret_cast<uint8_t*>(frame.data()), 4, 2));
    // The names are copied out now because buffers_ cannot be asked once it is gone. They are
    // first shown to exist, or the checks after the reset would prove nothing.
    const GLuint framebuffers[] = {buffers_->outputFramebuffer(), buffers_->workFramebuffer()};
    const GLuint textures[] = {buffers_->inputTexture(), buffers_->outputTexture(),
                               buffers_->workTexture()};
    for (GLuint name : framebuffers) {
        EXPECT_TRUE(glIsFramebuffer(name));
    }
    for (GLuint name : textures) {
        EXPECT_TRUE(glIsTexture(name));
    }
    buffers_.reset();
    for (GLuint name : framebuffers) {
        EXPECT_FALSE(glIsFramebuffer(name)) << "framebuffer " << name;
    }
    for (GLuint name : textures) {
        EXPECT_FALSE(glIsTexture(name)) << "texture " << name;
    }
}

TEST_F(BufferControlTest, TwoFramesSideBySideAndBadTextureIds) {
    ASSERT_TRUE(buffers_->createBuffer(context_.get()));
    std::vector<uint32_t> left(2 * 2, 0xFF0000FFu);
    std::vector<uint32_t> right(2 * 2, 0xFFFF0000u);
    ASSERT_TRUE(buffers_->getRGBTexture(reinterpret_cast<uint8_t*>(left.data()),
                                        reinterpret_cast<uint8_t*>(right.data()), 2, 2));
    glBindTexture(GL_TEXTURE_2D, buffers_->inputTexture());
    EXPECT_EQ(buffers_->getWidth(), 4);
    std::vector<uint32_t> texels(4 * 2);
    readInputTexels(buffers_->inputTexture(), texels);
    // The joined row holds two left pixels and then two right ones, so indices 1 and 2 are the
    // neighbours on either side of the seam.
    EXPECT_EQ(texels[1], 0xFF0000FFu);
    EXPECT_EQ(texels[2], 0xFFFF0000u);
    // Drops earlier lines, so the count of one below belongs to the refused id alone.
    lines_.clear();
    EXPECT_FALSE(buffers_->bindWorkTexture(0, 4, 4, true));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Invaild Tex ID !!");
    EXPECT_TRUE(buffers_->bindWorkTexture(2, 4, 4, true));
}

std::vector<uint32_t> texels(uint32_t texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    // Read as BGRA bytes, a pixel becomes 0xAARRGGBB on a little-endian machine, so opaque red is
    // 0xFFFF0000. The size passed in must be that of the texture.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// A stitched picture uploaded into texture 2 keeps the texture the work framebuffer draws into,
// so a later draw into that framebuffer lands in what is shown, at the old size and a new one.
TEST_F(BufferControlTest, StitchUploadUpdatesTheAttachedWorkTextureInPlace) {
    ASSERT_TRUE(buffers_->createBuffer(context_.get()));
    buffers_->setOutputTexture(2, 4, 2, false, true);
    const uint32_t work = buffers_->workTexture();
    // Leaves the work framebuffer bound, and the glClear in the loop relies on that to draw into
    // it.
    auto attached = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, buffers_->workFramebuffer());
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        return static_cast<uint32_t>(name);
    };
    ASSERT_EQ(attached(), work);
    // The first size equals the existing target's; the second makes the texture change its size
    // while keeping its name and attachment.
    for (const auto& [width, height] : {std::pair{4, 2}, std::pair{8, 4}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        std::vector<uint32_t> picture(static_cast<size_t>(width) * height, 0xFF102030u);
        ASSERT_TRUE(
            buffers_->getStitchTexture(reinterpret_cast<uint8_t*>(picture.data()), width, height));
        EXPECT_EQ(buffers_->workTexture(), work);
        EXPECT_EQ(texels(work, width, height), picture);
        ASSERT_EQ(attached(), work);
        // Red differs from the uploaded 0xFF102030, so finding it in the texture proves that the
        // clear landed there.
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        EXPECT_EQ(texels(work, width, height)[0], 0xFFFF0000u)
            << "the framebuffer still draws into texture 2";
    }
    uint32_t texel = 0;
    // A zero width is refused, and the work texture stays the same.
    EXPECT_FALSE(buffers_->getStitchTexture(reinterpret_cast<uint8_t*>(&texel), 0, 2));
    EXPECT_EQ(buffers_->workTexture(), work);
}

TEST_F(BufferControlTest, IncompleteOutputTargetIsLoggedAndCounted) {
    ASSERT_TRUE(buffers_->createBuffer(context_.get()));
    // The counter is shared and keeps running, so only the difference from this value counts, not
    // the number itself.
    const uint64_t before = GlUtils::failureCount();
    lines_.clear();
    // A framebuffer whose attachment has no size is incomplete, which triggers the failure.
    buffers_->setOutputTexture(0, 0, true);
    EXPECT_GT(GlUtils::failureCount(), before);
    bool logged = false;
    for (const auto& line : lines_) {
        // rfind with position 0 tests for a prefix, so whatever follows the fixed text does not
        // matter.
        logged = logged || line.rfind("Failed to make complete framebuffer object", 0) == 0;
    }
    EXPECT_TRUE(logged);
    const uint64_t good = GlUtils::failureCount();
    // A usable size after the failure must build without adding to the count.
    buffers_->setOutputTexture(16, 8, true);
    EXPECT_EQ(GlUtils::failureCount(), good);
}

TEST(GlUtils, LogsEachPendingErrorWithTagAndStep) {
    auto context = platform::GlContext::create();
    ASSERT_NE(context, nullptr);
    platform::GlContext::Scope scope(*context);
    std::vector<std::string> lines;
    platform::Log::setSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    // 0xFFFF is no valid capability, so GL records GL_INVALID_ENUM, which is 1280. The first check
    // reports and clears it, so the second finds nothing.
    glEnable(0xFFFF);
    EXPECT_EQ(GlUtils::checkGlError("FrontExpander", "glEnable"), 1);
    EXPECT_EQ(GlUtils::checkGlError("FrontExpander", "glEnable"), 0);
    // The sink refers to the local lines vector and has to be removed before that goes out of
    // scope.
    platform::Log::setSinkForTesting({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "FrontExpander : glError [glEnable(err=1280)]");
}

}  // namespace
}  // namespace renderer
