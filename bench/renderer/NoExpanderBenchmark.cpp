// Per-frame cost of the pass-through expander on a 3840 x 1920 frame: upload, output pass and
// read-back, beside the same upload and read-back with no draw, so the renderer's own share shows;
// and a shown frame with three overlay bitmaps, standing or set anew every frame (which makes
// their textures again, as every frame once did).

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/GlContext.h"
#include "renderer/BufferControl.h"
#include "renderer/ExpanderParam.h"
#include "renderer/NoExpander.h"

namespace {

// Measures the pass-through expander against a baseline that only moves pixels. Rig builds the GL
// context, buffers, parameters and expander in dependency order and fills the input once. Two
// benchmarks call drawFrame, one with a read-back target and one without; the third makes the
// upload and read-back calls itself. Each checks the rig's context first, since the other members
// stay null without it. Warm-up draws come before the drawFrame loops so that first-use work is
// not timed.
constexpr int kInputWidth = 3840;
constexpr int kInputHeight = 1920;

// Owns everything one benchmark needs. The expander holds plain pointers to buffers and param, so
// both must live longer than it does.
struct Rig {
    Rig(int outputWidth, int outputHeight) {
        context = platform::GlContext::create();
        if (context == nullptr) {
            return;
        }
        // Keeps the context current while the GL objects below are created; it ends with the
        // constructor.
        platform::GlContext::Scope scope(*context);
        (void)context->setDrawableSize(1280, 720);
        buffers = std::make_unique<renderer::BufferControl>();
        buffers->createBuffer(context.get());
        param = std::make_unique<renderer::ExpanderParam>();
        param->SetMainContext(context.get());
        param->SetInputBuffer(1);
        param->SetInputInfo(1, kInputWidth, kInputHeight);
        param->SetViewInfo(1280, 720);
        param->SetOutputInfo(outputWidth, outputHeight);
        param->SetCrop(1, 1, 0, 0);
        expander = std::make_unique<renderer::NoExpander>(buffers.get(), param.get(),
                                                          renderer::CGPoint{0.5, 0.5});
        expander->initialize(GL_TEXTURE_2D);
        expander->changeSize(1280, 720);
        uint8_t* input = nullptr;
        param->GetBuffer(0, &input);
        for (size_t i = 0; i < static_cast<size_t>(kInputWidth) * kInputHeight * 4; ++i) {
            // The product is cut to a byte, so the pattern wraps: index 8 gives 248 and index 9
            // gives 279 - 256 = 23.
            input[i] = static_cast<uint8_t>(i * 31);
        }
        // Four bytes per pixel at the output size: 1920 x 960 needs 7,372,800 bytes.
        readback.resize(static_cast<size_t>(outputWidth) * outputHeight * 4);
    }
    ~Rig() {
        // GL objects have to be deleted with their context current, so they are released inside
        // this scope rather than left to the members' own destruction. The expander goes first
        // because it points to the buffers.
        if (context != nullptr) {
            platform::GlContext::Scope scope(*context);
            expander.reset();
            buffers.reset();
        }
    }
    // Declared first, so it is destroyed last, after the members that were given its pointer.
    std::unique_ptr<platform::GlContext> context;
    std::unique_ptr<renderer::BufferControl> buffers;
    std::unique_ptr<renderer::ExpanderParam> param;
    std::unique_ptr<renderer::NoExpander> expander;
    std::vector<uint8_t> readback;
};

void BM_NoExpanderRenderReadBack(benchmark::State& state) {
    const int outputWidth = static_cast<int>(state.range(0));
    const int outputHeight = outputWidth / 2;
    Rig rig(outputWidth, outputHeight);
    if (rig.context == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool onScreen = state.range(1) != 0;
    if (onScreen) {
        rig.buffers->startView();
    } else {
        rig.buffers->stopView();
    }
    // The first draws compile the program's variants for this state.
    for (int warm = 0; warm < 3; ++warm) {
        rig.expander->drawFrame(0, rig.readback.data(), nullptr, nullptr);
    }
    for (auto _ : state) {
        rig.expander->drawFrame(0, rig.readback.data(), nullptr, nullptr);
        benchmark::DoNotOptimize(rig.readback.data());
    }
    // Counts the input frame only, 29,491,200 bytes per iteration, so the rate does not include
    // the read-back, whose size changes with the output width.
    state.SetBytesProcessed(state.iterations() * kInputWidth * kInputHeight * 4);
    state.SetLabel(onScreen ? "with display pass" : "view stopped");
}
BENCHMARK(BM_NoExpanderRenderReadBack)
    ->ArgsProduct({{1920, 3840}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_NoExpanderShownWithOverlay(benchmark::State& state) {
    Rig rig(1920, 960);
    if (rig.context == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool setEveryFrame = state.range(0) != 0;
    rig.buffers->startView();
    std::vector<uint8_t> bitmap(512 * 512 * 4, 180);
    // Hands the same 512 x 512 bitmap to three slots. The call before the warm-up gives both
    // variants the same starting state; only the loop differs.
    auto setBitmaps = [&] {
        for (int slot = 0; slot < 3; ++slot) {
            rig.param->SetBitmap(slot, 512, 512, bitmap.data());
        }
    };
    setBitmaps();
    for (int warm = 0; warm < 3; ++warm) {
        rig.expander->drawFrame(0, nullptr, nullptr, nullptr);
    }
    for (auto _ : state) {
        if (setEveryFrame) {
            setBitmaps();
        }
        rig.expander->drawFrame(0, nullptr, nullptr, nullptr);
    }
    state.SetLabel(setEveryFrame ? "bitmaps set every frame" : "bitmaps standing");
}
BENCHMARK(BM_NoExpanderShownWithOverlay)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same upload and read-back of the output target with no draw in between.
void BM_UploadAndReadBackOnly(benchmark::State& state) {
    const int outputWidth = static_cast<int>(state.range(0));
    const int outputHeight = outputWidth / 2;
    Rig rig(outputWidth, outputHeight);
    if (rig.context == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    // The loop calls GL directly, so the context must stay current here for the whole measurement.
    platform::GlContext::Scope scope(*rig.context);
    // No drawFrame runs in this benchmark, so the output texture has to be set up by hand before
    // it can be read.
    rig.buffers->setOutputTexture(outputWidth, outputHeight, true);
    uint8_t* input = nullptr;
    rig.param->GetBuffer(0, &input);
    for (auto _ : state) {
        rig.buffers->getRGBTexture(input, kInputWidth, kInputHeight);
        glBindTexture(GL_TEXTURE_2D, rig.buffers->outputTexture());
        // The texture's size must match the rig's output size, because GL writes the whole level
        // into readback. The call returns only once the pixels are there, so no glFinish is
        // needed.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, rig.readback.data());
        benchmark::DoNotOptimize(rig.readback.data());
    }
    state.SetBytesProcessed(state.iterations() * kInputWidth * kInputHeight * 4);
}
BENCHMARK(BM_UploadAndReadBackOnly)
    ->Arg(1920)
    ->Arg(3840)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
