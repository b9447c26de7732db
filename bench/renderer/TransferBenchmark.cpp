// The cost of one 3840 x 1920 upload and read-back by pixel layout: the driver keeps some
// layouts as they are and converts others through a scratch texture of its own.

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/GlContext.h"
#include "platform/GlObjects.h"

namespace {

// Times raw GL transfers of one frame size, with no renderer involved. Each benchmark makes its
// own context and an RGBA8 texture, and varies only the layout of the bytes in memory. The upload
// writes into existing storage; the read-back clears the texture through a framebuffer and then
// fetches it by one of two calls.
constexpr int kWidth = 3840;
constexpr int kHeight = 1920;

GLenum layout(int64_t code) {
    return code == 0 ? GL_BGRA : GL_RGBA;
}

// Arg 0: BGRA bytes, 1: RGBA bytes, into an RGBA8 texture.
void BM_Upload(benchmark::State& state) {
    auto context = platform::GlContext::create();
    // The GL calls below act on the current context, so nothing may run before this succeeds.
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 77);
    platform::GlTexture texture = platform::GlTexture::create();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    // Storage is allocated once with no data, so the loop times the transfer and not the
    // allocation.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    const GLenum format = layout(state.range(0));
    for (auto _ : state) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, format, GL_UNSIGNED_BYTE,
                        pixels.data());
        // An upload may return before the driver has finished it; waiting here puts the whole cost
        // inside the iteration.
        glFinish();
    }
    state.SetLabel(format == GL_BGRA ? "BGRA" : "RGBA");
}
BENCHMARK(BM_Upload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: BGRA bytes, 1: RGBA bytes, out of an RGBA8 framebuffer.
void BM_ReadBack(benchmark::State& state) {
    auto context = platform::GlContext::create();
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    platform::GlTexture texture = platform::GlTexture::create();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    platform::GlFramebuffer fbo = platform::GlFramebuffer::create();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.get());
    // The texture is the framebuffer's colour buffer, so both read paths fetch the same image.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.get(), 0);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    const GLenum format = layout(state.range(0));
    const bool throughTexture = state.range(1) != 0;
    for (auto _ : state) {
        // Gives every read freshly drawn contents. The clear is part of the measured time, equally
        // for all variants.
        glClear(GL_COLOR_BUFFER_BIT);
        if (throughTexture) {
            glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
        } else {
            glReadPixels(0, 0, kWidth, kHeight, format, GL_UNSIGNED_BYTE, pixels.data());
        }
    }
    state.SetLabel(std::string(format == GL_BGRA ? "BGRA" : "RGBA") +
                   (throughTexture ? " glGetTexImage" : " glReadPixels"));
}
BENCHMARK(BM_ReadBack)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
