/*
 * Exercises OpenGL contexts that need no window: creation, shared objects, a drawable that is
 * cleared, presented and read back, a stencilled draw, and switching between contexts and threads.
 * GL calls act on the context current on the calling thread, so the tests make one current first,
 * mostly through GlContext::Scope, whose end puts the previous one back. Rendered pixels are read
 * back and compared with values worked out on the CPU.
 */
#include "platform/GlContext.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Rgba = std::array<uint8_t, 4>;

// EXPECT records a failure but does not end the test, so a null context still reaches the caller,
// which has to assert on it before dereferencing.
std::unique_ptr<GlContext> makeContext() {
    std::string error;
    auto context = GlContext::create(&error);
    EXPECT_NE(context, nullptr) << error;
    return context;
}

// Compares an RGBA read-back (bottom row first) with a reference function of (x, y) and
// reports the first pixel that differs by more than the tolerance in any channel.
::testing::AssertionResult matchesReference(const std::vector<uint8_t>& pixels, int width,
                                            int height, int tolerance,
                                            const std::function<Rgba(int, int)>& reference) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are packed four bytes each without row padding: at width 40, pixel (3, 2)
            // starts at (2 * 40 + 3) * 4 = 332. The cast makes the whole product a size_t.
            const uint8_t* got = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            const Rgba want = reference(x, y);
            for (int c = 0; c < 4; ++c) {
                if (std::abs(int(got[c]) - int(want[c])) > tolerance) {
                    // The channels are cast to int because a uint8_t would be streamed as a
                    // character, not as a number.
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << int(got[0]) << ","
                           << int(got[1]) << "," << int(got[2]) << "," << int(got[3])
                           << ", expected " << int(want[0]) << "," << int(want[1]) << ","
                           << int(want[2]) << "," << int(want[3]) << " within " << tolerance;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Needs a current context. A compile error records a failure but the shader is returned all the
// same; the link check in the caller is what ends the test. The caller deletes the shader.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return shader;
}

TEST(GlContext, CreatesCompatibilityContextWithoutDisplayServer) {
    auto context = makeContext();
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->versionString().empty());
    EXPECT_EQ(context->versionString().find("OpenGL ES"), std::string::npos);
    GlContext::Scope scope(*context);
    ASSERT_TRUE(scope.ok());
    // Starts at 0 because a context too old to know this query reports an error and leaves the
    // variable untouched; such a context has no core profile either.
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
}

TEST(GlContext, FailedCreationReportsAnError) {
    std::string error;
    // Creation has to fail with these options: the result is null and the reason lands in the
    // caller's string.
    auto context = GlContext::create(GlContext::Options{99, 0}, &error);
    EXPECT_EQ(context, nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(GlContext, SharedContextSeesTheOthersObjects) {
    auto main = makeContext();
    ASSERT_NE(main, nullptr);
    GlContext::Options options;
    options.shareWith = main.get();
    std::string error;
    auto side = GlContext::create(options, &error);
    ASSERT_NE(side, nullptr) << error;
    auto alone = makeContext();
    GLuint texture = 0;
    {
        GlContext::Scope scope(*main);
        glGenTextures(1, &texture);
        // glGenTextures just reserves a name; glIsTexture answers true once the name has been
        // bound, so without this line the check in the side context would fail.
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    {
        GlContext::Scope scope(*side);
        EXPECT_TRUE(glIsTexture(texture));
    }
    {
        // The unrelated context is the control: it shows that the name is known through sharing
        // and not accepted by every context.
        GlContext::Scope scope(*alone);
        EXPECT_FALSE(glIsTexture(texture));
    }
}

TEST(GlContext, ClearsDrawableAndPresentsWithContextCurrent) {
    auto context = makeContext();
    ASSERT_NE(context, nullptr);
    GlContext::Scope scope(*context);
    ASSERT_TRUE(scope.ok());
    // An empty size is refused with a failed status, and the valid call after it must still
    // succeed on the same context.
    EXPECT_FALSE(context->setDrawableSize(0, 10).ok());
    ASSERT_TRUE(context->setDrawableSize(40, 24).ok());
    EXPECT_EQ(context->drawableWidth(), 40);
    // Name 0 is the default framebuffer, so a non-zero name shows that drawing goes to a
    // framebuffer object.
    EXPECT_NE(context->drawableFramebuffer(), 0u);

    context->bindDrawable();
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    int presented = 0;
    // An ASSERT in here leaves just the lambda, not the test. The count is raised first, so the
    // check after present() shows on its own that the callback ran once and before present()
    // returned.
    context->setPresentCallback([&](GlContext& presentedContext) {
        ++presented;
        EXPECT_EQ(GlContext::current(), &presentedContext);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(presentedContext.readDrawable(pixels).ok());
        // The tolerance of 1 is for green: 0.5 * 255 = 127.5 may be stored as 127 or 128.
        EXPECT_TRUE(matchesReference(pixels, 40, 24, 1, [](int, int) {
            return Rgba{255, 128, 0, 255};
        }));
    });
    context->present();
    EXPECT_EQ(presented, 1);
}

// A 4x4 texture of distinct colours drawn over a 32x32 framebuffer through a stencil that
// admits only the left half; the right half keeps the clear colour.
TEST(GlContext, RendersTexturedQuadThroughStencilIntoFramebuffer) {
    // 32 / 4 gives 8 whole pixels to a texel, so no pixel centre falls on a texel edge and the
    // comparison below can use a tolerance of 0.
    constexpr int kSize = 32;
    constexpr int kTexels = 4;
    auto context = makeContext();
    ASSERT_NE(context, nullptr);
    GlContext::Scope scope(*context);
    ASSERT_TRUE(scope.ok());

    // The values fit a byte over the whole range: texel (3, 3) is 220, 240, 110. Red follows the
    // column and green the row, so a swapped or flipped axis shows up.
    const auto texel = [](int tx, int ty) {
        return Rgba{uint8_t(40 + tx * 60), uint8_t(30 + ty * 70), uint8_t(200 - tx * ty * 10), 255};
    };
    std::vector<uint8_t> image;
    for (int ty = 0; ty < kTexels; ++ty) {
        for (int tx = 0; tx < kTexels; ++tx) {
            const Rgba c = texel(tx, ty);
            image.insert(image.end(), c.begin(), c.end());
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
    // incomplete and not sample its image. GL_NEAREST also keeps neighbouring colours from
    // blending.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexels, kTexels, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.data());

    GLuint colour = 0;
    GLuint depthStencil = 0;
    GLuint fbo = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Without a stencil attachment the stencil test passes everywhere, and the second draw would
    // cover the right half as well.
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER,
                              "#version 120\n"
                              "attribute vec2 position;\n"
                              "varying vec2 uv;\n"
                              "void main() { uv = position * 0.5 + 0.5;\n"
                              "  gl_Position = vec4(position, 0.0, 1.0); }\n");
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              "#version 120\n"
                              "uniform sampler2D image;\n"
                              "varying vec2 uv;\n"
                              "void main() { gl_FragColor = texture2D(image, uv); }\n");
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // A bound location takes effect at the next link, so this has to come before glLinkProgram.
    // Slot 0 is the one the vertex arrays below feed.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);

    glViewport(0, 0, kSize, kSize);
    // Blue at full strength occurs in no texel, whose blue is at most 200, so untouched pixels can
    // be told from drawn ones.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Corners in clip space, in order round the shape, so a fan of four vertices makes two
    // triangles. x from -1 to 0 covers pixel columns 0 to 15 of 32.
    const float leftHalf[] = {-1, -1, 0, -1, 0, 1, -1, 1};
    const float whole[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    glUseProgram(program);
    // The last texture bound was the render target; sampling that while drawing into it would give
    // undefined results.
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    glEnableVertexAttribArray(0);

    // The first pass draws the mask alone: each fragment of the left half replaces the cleared 0
    // in the stencil with the reference value 1, while the closed colour mask keeps the clear
    // colour in place.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // With no buffer object bound, the last argument is an address in client memory that the draw
    // reads from. A compatibility context allows this, a core profile does not.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, leftHalf);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

    // The second pass covers the whole target but passes just where the stencil holds 1. Colour
    // writes have to be opened again first, and GL_KEEP leaves the mask as it is.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, whole);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisable(GL_STENCIL_TEST);
    glDisableVertexAttribArray(0);
    glUseProgram(0);

    std::vector<uint8_t> pixels(kSize * kSize * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL keeps an error recorded until it is asked for, so this check also covers the calls above
    // that have none of their own.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(matchesReference(pixels, kSize, kSize, 0, [&](int x, int y) {
        if (x >= kSize / 2) {
            return Rgba{0, 0, 255, 255};
        }
        // Pixel (9, 20) falls on texel (9 * 4 / 32, 20 * 4 / 32) = (1, 2), whose colour is 100,
        // 170, 180.
        return texel(x * kTexels / kSize, y * kTexels / kSize);
    }));

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depthStencil);
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
}

TEST(GlContext, ScopeRestoresTheCallersContext) {
    auto caller = makeContext();
    auto other = makeContext();
    ASSERT_NE(caller, nullptr);
    ASSERT_NE(other, nullptr);

    // Gives the first scope a known starting point: with nothing current before it, its end must
    // leave nothing current.
    GlContext::clearCurrent();
    {
        GlContext::Scope scope(*other);
        ASSERT_TRUE(scope.ok());
        EXPECT_EQ(GlContext::current(), other.get());
    }
    EXPECT_EQ(GlContext::current(), nullptr) << "no context was current before the scope";

    ASSERT_TRUE(caller->makeCurrent());
    {
        GlContext::Scope scope(*other);
        ASSERT_TRUE(scope.ok());
        EXPECT_EQ(GlContext::current(), other.get());
        {
            // Entering the context that is already current is allowed, and the end of the inner
            // scope must not release it under the outer one.
            GlContext::Scope nested(*other);
            ASSERT_TRUE(nested.ok());
            EXPECT_EQ(GlContext::current(), other.get());
        }
        EXPECT_EQ(GlContext::current(), other.get()) << "a nested scope keeps the outer one";
        // Declared after scope and therefore destroyed first: it hands back other, and then scope
        // hands back caller.
        GlContext::Scope back(*caller);
        EXPECT_EQ(GlContext::current(), caller.get());
    }
    EXPECT_EQ(GlContext::current(), caller.get());
    // The caller's context really is bound again: its own state answers.
    glClearColor(0.25f, 0.0f, 0.0f, 0.0f);
    {
        GlContext::Scope scope(*other);
        // Clear colour is state of each context. Had the scope's end updated just the record
        // behind current() and not the GL binding, the query below would read 0.75 from other.
        glClearColor(0.75f, 0.0f, 0.0f, 0.0f);
    }
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    GlContext::clearCurrent();
}

// Each thread draws with its own context, and both threads take turns on one shared context:
// the scope must leave the shared context released before another thread can enter it.
TEST(GlContext, ContextsOnTwoThreads) {
    auto shared = makeContext();
    ASSERT_NE(shared, nullptr);
    {
        GlContext::Scope scope(*shared);
        ASSERT_TRUE(shared->setDrawableSize(8, 8).ok());
    }
    std::atomic<int> failures{0};
    // Runs on both threads. A failed step is counted rather than ending the thread, so a single
    // check after the joins covers both workers.
    const auto worker = [&](uint8_t red) {
        auto own = GlContext::create();
        if (own == nullptr) {
            ++failures;
            return;
        }
        for (int round = 0; round < 20; ++round) {
            for (GlContext* context : {own.get(), shared.get()}) {
                // Both threads can arrive at the shared context together, and ok() must still hold
                // for each. The scope stays open until after the read-back, so the other thread
                // cannot clear to its own colour in between.
                GlContext::Scope scope(*context);
                if (!scope.ok() || !context->setDrawableSize(8, 8).ok()) {
                    ++failures;
                    continue;
                }
                context->bindDrawable();
                glClearColor(red / 255.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                std::vector<uint8_t> pixels;
                // The checks stop at the first that fails, so pixels is indexed after a successful
                // read. Size 8 by 8 gives 256 bytes, and the last pixel's red sits at 252.
                if (!context->readDrawable(pixels).ok() || pixels[0] != red ||
                    pixels[pixels.size() - 4] != red) {
                    ++failures;
                }
            }
        }
        EXPECT_EQ(GlContext::current(), nullptr);
    };
    // Two different reds, so a worker that reads what the other one drew counts a failure.
    std::thread first(worker, uint8_t(60));
    std::thread second(worker, uint8_t(200));
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace platform
