// Whole dual-lens frames per second: a 2:1 dual-fisheye frame uploaded, stitched (by the shader
// or with the optical-flow seam), shown through the perspective sphere view and read back at the
// output size. On a software GL driver this measures the driver as much as the stitcher.

#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/GlContext.h"
#include "renderer/BufferControl.h"
#include "renderer/ExpanderParam.h"
#include "stitching/DualToEq2Expander.h"

namespace {

// effect 0 is the perspective sphere view; 3 the flat strip an equirectangular export reads
// back, directly from the stitched target or through its own output pass.
void runStitch(benchmark::State& state, bool opticalFlow, int effect = 0, bool direct = true) {
    const int width = static_cast<int>(state.range(0));
    const int height = width / 2;
    std::string error;
    auto context = platform::GlContext::create(&error);
    if (context == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto buffers = std::make_unique<renderer::BufferControl>();
    auto param = std::make_unique<renderer::ExpanderParam>();
    std::unique_ptr<stitching::DualToEq2Expander> expander;
    {
        platform::GlContext::Scope scope(*context);
        if (!context->setDrawableSize(960, 480).ok() || !buffers->createBuffer(context.get())) {
            state.SkipWithError("no drawable");
            return;
        }
        param->SetMainContext(context.get());
        param->SetInputBuffer(1);
        param->SetInputInfo(1, width, height);
        param->SetViewInfo(960, 480);
        param->SetOutputInfo(width, height);
        param->SetCrop(1, 1, 0, 0);
        param->SetCameraType(3);
        param->SetExpandMode(22);
        param->SetOpticalFlowStitch(opticalFlow ? 1 : 0);
        ocvr_parameter_all_t record{};
        param->GetCameraParamAll(&record);
        record.zoom = effect == 3 ? 1.0f : 90.0f;
        param->SetCameraParamAll(&record);
        param->SetEffectMode(effect);
        expander = std::make_unique<stitching::DualToEq2Expander>(buffers.get(), param.get(),
                                                                  renderer::CGPoint{0.5, 0.5});
        expander->initialize(GL_TEXTURE_2D);
        expander->changeSize(960, 480);
        expander->setDirectReadBack(direct);
        buffers->stopView();
    }
    uint8_t* input = nullptr;
    param->GetBuffer(0, &input);
    for (size_t i = 0; input != nullptr && i < static_cast<size_t>(width) * height * 4; ++i) {
        input[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    }
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    expander->drawFrame(0, out.data(), nullptr, nullptr);  // warm-up: textures and buffers
    for (auto _ : state) {
        expander->drawFrame(0, out.data(), nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    {
        platform::GlContext::Scope scope(*context);
        expander.reset();
        buffers.reset();
    }
}

void BM_DualLensShaderStitch(benchmark::State& state) {
    runStitch(state, false);
}
void BM_DualLensOpticalFlowStitch(benchmark::State& state) {
    runStitch(state, true);
}

void BM_DualLensFlatExport(benchmark::State& state) {
    runStitch(state, false, 3, state.range(1) != 0);
    state.SetLabel(state.range(1) != 0 ? "stitched target read directly" : "through output pass");
}
BENCHMARK(BM_DualLensFlatExport)
    ->ArgsProduct({{1920, 3840}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_DualLensShaderStitch)
    ->Arg(1920)
    ->Arg(3840)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DualLensOpticalFlowStitch)
    ->Arg(1920)
    ->Arg(3840)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
