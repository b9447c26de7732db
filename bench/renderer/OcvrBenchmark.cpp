// Frames per second of a host's loop through the flat interface: hand in a 3840 x 1920 fisheye
// frame and render it in the front view, read back at 1920 x 1080 (export) or onto the drawable;
// and the frame of a dual-lens equirectangular export (the player's delegate): a 3840 x 1920
// dual-fisheye frame stitched, read back at its own size, nothing shown, handed in as BGRA or as
// the decoder's YUV planes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/GlContext.h"
#include "platform/PixelBuffer.h"
#include "renderer/ocvr.h"
#include "stitching/StitchingExpanders.h"

namespace {

// Measures a host's frame loop through the ocvr_ functions. Both benchmarks create a context,
// register the stitching expanders, open a handle and configure it before any frame goes in. They
// then fill the input with a computed pattern, draw three unmeasured frames, and time pairs of
// set-frame and render calls. The first benchmark reuses one frame and reads back only if asked;
// the second alternates two frames and always reads back. The handle is closed while its context
// still exists.
void BM_OcvrSetFrameAndRender(benchmark::State& state) {
    const bool readBack = state.range(0) != 0;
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
    ocvr_set_mode(handle, 11, 1);
    ocvr_reset_crop(handle);
    ocvr_set_display(handle, 1280, 720);
    ocvr_set_input(handle, 1, 3840, 1920);
    ocvr_set_output(handle, 0, 1920, 1080);
    auto frame = platform::PixelBuffer::create(3840, 1920);
    {
        // The inner block releases the pixel lock before the frame is handed to the renderer.
        platform::PixelBuffer::ScopedLock lock(frame);
        for (size_t i = 0; i < frame->dataSize(); ++i) {
            lock.data()[i] = static_cast<uint8_t>(i * 13);
        }
    }
    std::vector<uint8_t> readback(1920 * 1080 * 4);
    // A null target asks for no read-back; the loop is otherwise the same for both arguments.
    void* target = readBack ? readback.data() : nullptr;
    for (int warm = 0; warm < 3; ++warm) {
        ocvr_set_frame(handle, 0, frame.get());
        ocvr_render(handle, 0, target, nullptr, nullptr, 1);
    }
    for (auto _ : state) {
        ocvr_set_frame(handle, 0, frame.get());
        benchmark::DoNotOptimize(ocvr_render(handle, 0, target, nullptr, nullptr, 1));
    }
    // kIsRate divides the count by the elapsed time, which is wall time because of UseRealTime:
    // 120 iterations in 2 seconds show as 60.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(readBack ? "read-back 1920x1080 + drawable" : "drawable only");
    ocvr_close(handle);
}
BENCHMARK(BM_OcvrSetFrameAndRender)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OcvrDualLensExportFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const bool planar = state.range(1) != 0;
    const int height = width / 2;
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
    ocvr_set_camera_type(handle, 3);
    ocvr_set_mode(handle, 22, 1);
    ocvr_reset_crop(handle);
    ocvr_set_display(handle, width, height);
    ocvr_set_output(handle, 1, width, height);
    ocvr_set_effectmode(handle, 3);
    ocvr_set_input(handle, 1, width, height);
    // Two frames taken in turn, as a decoder's pool hands them out.
    std::vector<platform::PixelBufferRef> frames;
    for (int f = 0; f < 2; ++f) {
        frames.push_back(platform::PixelBuffer::create(
            width, height,
            planar ? platform::PixelFormat::YUV420P : platform::PixelFormat::BGRA32));
        // The lock ends with each pass, so neither frame is still locked when rendering starts.
        platform::PixelBuffer::ScopedLock lock(frames.back());
        for (size_t i = 0; i < frames.back()->dataSize(); ++i) {
            // The factor is 13 for the first frame and 14 for the second, so their contents
            // differ: byte 8 is 104 >> 3 = 13 in one and 112 >> 3 = 14 in the other.
            lock.data()[i] = static_cast<uint8_t>((i * (13 + f)) >> 3);
        }
    }
    // The output has four bytes per pixel even when the input is planar, so the size does not
    // depend on the format.
    std::vector<uint8_t> readback(static_cast<size_t>(width) * height * 4);
    // Chosen once, and it must match the pixel format the frames were created with.
    const auto setFrame = planar ? ocvr_set_frame_planar : ocvr_set_frame;
    size_t n = 0;
    // The counter runs on into the measured loop: the warm-up uses frames 0, 1, 0, and the first
    // timed frame is 1, so the alternation is unbroken.
    for (int warm = 0; warm < 3; ++warm, ++n) {
        setFrame(handle, 0, frames[n % 2].get());
        ocvr_render(handle, 0, readback.data(), nullptr, nullptr, 0);
    }
    for (auto _ : state) {
        setFrame(handle, 0, frames[n++ % 2].get());
        benchmark::DoNotOptimize(ocvr_render(handle, 0, readback.data(), nullptr, nullptr, 0));
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(planar ? "planes" : "BGRA");
    ocvr_close(handle);
}
BENCHMARK(BM_OcvrDualLensExportFrame)
    ->Args({3840, 0})
    ->Args({3840, 1})
    ->Args({1920, 0})
    ->Args({1920, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
