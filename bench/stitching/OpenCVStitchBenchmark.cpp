// Seam blend throughput: whole 2:1 frames per second, for the output sizes the stitcher reads
// back. Only the overlap band (one twelfth of the rows) goes through the flow estimation.

#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "stitching/OpenCVStitch.h"

namespace {

cv::Mat texture(int rows, int cols, uint64_t seed) {
    cv::Mat m(rows, cols, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(0, 0), 2.0);
    return m;
}

void BM_SeamBlend(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int cols = 2 * rows;
    const cv::Mat a = texture(rows, cols, 11);
    // The lower lens's picture sees the same scene a few pixels aside.
    cv::Mat b;
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 5, 0, 1, 1);
    cv::warpAffine(a, b, shift, a.size(), cv::INTER_LINEAR, cv::BORDER_WRAP);
    cv::Mat o(rows, cols, CV_8UC3);
    stitching::OpenCVStitch stitch;
    if (!stitch.cvmat_stitch(&a, &b, &o).ok()) {
        state.SkipWithError("size refused");
        return;
    }
    stitching::OpenCVStitch::Geometry g;
    if (stitching::OpenCVStitch::geometryFor(rows, cols, &g).ok()) {
        state.SetLabel("band " + std::to_string(g.bandRows) + "x" +
                       std::to_string(cols + 2 * g.margin));
    }
    for (auto _ : state) {
        platform::Status status = stitch.cvmat_stitch(&a, &b, &o);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(o.data);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(o.total() * o.elemSize()));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SeamBlend)
    ->Arg(720)
    ->Arg(960)
    ->Arg(1080)
    ->Arg(1440)
    ->Arg(1920)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
