// The CPU stitch's per-frame work on its own: one 3840 x 1920 output from a 3840 x 1920
// dual-fisheye frame through a map of the dual-lens layout (each lens a circle in its half of
// the frame, the 155-degree lens over the top rows, a seam band where both show), with the lens
// colours identity or not, on 1 thread and on every core. Frames per second and ns per pixel.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/PixelBuffer.h"
#include "platform/SliceRunner.h"
#include "stitching/StitchRemap.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 1920;
constexpr double kPi = 3.14159265358979323846;

// Equidistant fisheye circles: latitude from the lens's pole to its rim over the radius.
void fillMap(stitching::StitchRemap& remap) {
    std::vector<float> row(static_cast<size_t>(kWidth) * 4);
    for (int lens = 0; lens < 2; ++lens) {
        const double centreU = lens == 1 ? 0.25 : 0.75;
        for (int y = 0; y < kHeight; ++y) {
            const double lat = (0.5 - (y + 0.5) / kHeight) * 180.0;  // +90 on the top row
            const double fromPole = lens == 1 ? 90.0 - lat : 90.0 + lat;
            const double reach = lens == 1 ? 100.0 : 117.5;
            for (int x = 0; x < kWidth; ++x) {
                const double lon = (x + 0.5) / kWidth * 2.0 * kPi;
                const double r = 0.25 * fromPole / reach;
                float* p = row.data() + 4 * static_cast<size_t>(x);
                p[0] = static_cast<float>(centreU + r * std::cos(lon));
                p[1] = static_cast<float>(0.5 + 2.0 * r * std::sin(lon));
                // The upper lens fades out between 85 and 95 degrees from its pole.
                const double alpha = fromPole > reach ? 0.0
                                     : lens == 0      ? 1.0
                                                 : std::clamp((95.0 - fromPole) / 10.0, 0.0, 1.0);
                p[2] = static_cast<float>(alpha);
                p[3] = 1.0f;
            }
            remap.setRows(lens, y, 1, row.data());
        }
    }
    remap.finish();
}

platform::PixelBufferRef pattern() {
    auto frame = platform::PixelBuffer::create(kWidth, kHeight, platform::PixelFormat::YUV420P);
    platform::PixelBuffer::ScopedLock lock(frame);
    for (int plane = 0; plane < 3; ++plane) {
        for (int y = 0; y < frame->heightOfPlane(plane); ++y) {
            uint8_t* row = frame->planeBaseAddress(plane) + y * frame->bytesPerRowOfPlane(plane);
            for (int x = 0; x < frame->widthOfPlane(plane); ++x) {
                row[x] = static_cast<uint8_t>((x * 7 + y * 3 + plane * 50) & 255);
            }
        }
    }
    return frame;
}

void BM_CpuStitch(benchmark::State& state) {
    const bool coloured = state.range(0) != 0;
    const int threads = state.range(1) == 0 ? platform::SliceRunner::availableCores()
                                            : static_cast<int>(state.range(1));
    const platform::PixelBufferRef src = pattern();
    stitching::StitchRemap remap;
    if (!remap.reset(kWidth, kHeight, kWidth, kHeight, src->bytesPerRowOfPlane(0),
                     src->bytesPerRowOfPlane(1))) {
        state.SkipWithError("size refused");
        return;
    }
    fillMap(remap);
    const platform::PixelBufferRef dst =
        platform::PixelBuffer::create(kWidth, kHeight, platform::PixelFormat::YUV420P);
    platform::YuvConversion::Matrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    if (coloured) {
        m.m[0] = 1.03f;  // a gain as colour matching gives
        m.m[4] = 0.01f;
    }
    const stitching::StitchRemap::LensColour colour[2] = {stitching::StitchRemap::colourFor(m),
                                                          stitching::StitchRemap::colourFor(m)};
    const uint8_t background[3] = {16, 128, 128};
    platform::SliceRunner runner(threads);
    platform::PixelBuffer::ScopedLock in(src);
    platform::PixelBuffer::ScopedLock out(dst);
    for (auto _ : state) {
        benchmark::DoNotOptimize(remap.apply(*src, *dst, colour, background, runner));
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CpuStitch)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"coloured", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
