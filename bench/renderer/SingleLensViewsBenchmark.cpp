// Frames per second of the single-lens views through the flat interface: a 2880 x 2880 fisheye
// (or a 3840 x 1920 frame for one view) handed in and drawn into a 1920 x 1080 drawable, per
// expand mode, without read-back.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "renderer/ocvr.h"
#include "stitching/StitchingExpanders.h"

namespace {

void BM_SingleLensView(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int inputWidth = static_cast<int>(state.range(1));
    const int inputHeight = static_cast<int>(state.range(2));
    auto context = platform::GlContext::create();
    if (context == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    stitching::registerStitchingExpanders();
    ocvr_handle_t* handle = ocvr_open(context.get(), 3);
    if (handle == nullptr) {
        state.SkipWithError("renderer did not open");
        return;
    }
    ocvr_set_mode(handle, mode, 1);
    ocvr_reset_crop(handle);
    ocvr_set_display(handle, 1920, 1080);
    ocvr_set_input(handle, 1, inputWidth, inputHeight);
    // The views that draw through the output target draw at the output size.
    ocvr_set_output(handle, 0, 1920, 1080);
    auto frame = platform::PixelBuffer::create(inputWidth, inputHeight);
    {
        platform::PixelBuffer::ScopedLock lock(frame);
        for (size_t i = 0; i < frame->dataSize(); ++i) {
            lock.data()[i] = static_cast<uint8_t>(i * 13);
        }
    }
    for (int warm = 0; warm < 3; ++warm) {
        ocvr_set_frame(handle, 0, frame.get());
        ocvr_render(handle, 0, nullptr, nullptr, nullptr, 1);
    }
    for (auto _ : state) {
        ocvr_set_frame(handle, 0, frame.get());
        benchmark::DoNotOptimize(ocvr_render(handle, 0, nullptr, nullptr, nullptr, 1));
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ocvr_close(handle);
}

void SingleLensModes(benchmark::internal::Benchmark* b) {
    for (int mode : {1, 2, 3, 4, 7, 8, 9, 10, 12, 13, 14, 15}) {
        b->Args({mode, 2880, 2880});
    }
    b->Args({3, 3840, 1920});
}
BENCHMARK(BM_SingleLensView)
    ->Apply(SingleLensModes)
    ->ArgNames({"mode", "in_w", "in_h"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
