// The CPU stitch's per-frame work on its own: one 3840 x 1920 output from a 3840 x 1920
// dual-fisheye frame through a map of the dual-lens layout (each lens a circle in its half of
// the frame, the 155-degree lens over the top rows, a seam band where both show): the lookups
// alone, and the whole stitch with its colour steps (neutral settings, or picture settings and
// gains), on 1 thread and on the export's budget of workers, unmoved and turned (the stitched
// picture sampled again); the lookups and the turned frame's second lookup alone against
// OpenCV's remap.
// Frames per second and ns per pixel.

#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/PixelBuffer.h"
#include "platform/SliceRunner.h"
#include "renderer/ZUBMatrix.h"
#include "stitching/CpuStitch.h"
#include "stitching/FlatTurnLookups.h"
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

int threadsOf(int64_t arg) {
    return arg == 0 ? stitching::CpuStitch::workerBudget(platform::SliceRunner::availableCores())
                    : static_cast<int>(arg);
}

void BM_StitchLookups(benchmark::State& state) {
    const int threads = threadsOf(state.range(0));
    stitching::StitchRemap remap;
    if (!remap.reset(kWidth, kHeight, kWidth, kHeight, kWidth)) {
        state.SkipWithError("size refused");
        return;
    }
    fillMap(remap);
    // Three full-size planes, as the colour steps leave them.
    std::vector<uint8_t> planes(3 * static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < planes.size(); ++i) {
        planes[i] = static_cast<uint8_t>((i * 7 + i / kWidth * 3) & 255);
    }
    const uint8_t* const source[3] = {planes.data(),
                                      planes.data() + static_cast<size_t>(kWidth) * kHeight,
                                      planes.data() + 2 * static_cast<size_t>(kWidth) * kHeight};
    const platform::PixelBufferRef dst =
        platform::PixelBuffer::create(kWidth, kHeight, platform::PixelFormat::YUV420P);
    const uint8_t background[3] = {16, 128, 128};
    platform::SliceRunner runner(threads);
    platform::PixelBuffer::ScopedLock out(dst);
    for (auto _ : state) {
        benchmark::DoNotOptimize(remap.apply(source, *dst, background, runner));
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_StitchLookups)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same lookups through OpenCV, its best case: fixed-point maps (1/32 texel) made once, one
// remap of the three planes for the lens on top everywhere, a second one over the seam band's
// rows for the lens beneath, the band blended by the upper lens's coverage, chroma halved.
void BM_StitchLookupsOpenCV(benchmark::State& state) {
    const int threads = threadsOf(state.range(0));
    cv::setNumThreads(threads);
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    // The lens on top where it shows at all, else the lower one; the lower one alone in the band.
    cv::Mat topX(kHeight, kWidth, CV_32FC1);
    cv::Mat topY(kHeight, kWidth, CV_32FC1);
    cv::Mat lowX(kHeight, kWidth, CV_32FC1);
    cv::Mat lowY(kHeight, kWidth, CV_32FC1);
    cv::Mat coverage(kHeight, kWidth, CV_32FC1);
    int bandFirst = kHeight;
    int bandLast = -1;
    for (int y = 0; y < kHeight; ++y) {
        const double lat = (0.5 - (y + 0.5) / kHeight) * 180.0;
        for (int x = 0; x < kWidth; ++x) {
            const double lon = (x + 0.5) / kWidth * 2.0 * kPi;
            float u[2];
            float v[2];
            double alpha[2];
            for (int lens = 0; lens < 2; ++lens) {
                const double fromPole = lens == 1 ? 90.0 - lat : 90.0 + lat;
                const double reach = lens == 1 ? 100.0 : 117.5;
                const double r = 0.25 * fromPole / reach;
                u[lens] = static_cast<float>(
                    ((lens == 1 ? 0.25 : 0.75) + r * std::cos(lon)) * kWidth - 0.5);
                v[lens] = static_cast<float>((0.5 + 2.0 * r * std::sin(lon)) * kHeight - 0.5);
                alpha[lens] = fromPole > reach ? 0.0
                              : lens == 0      ? 1.0
                                               : std::clamp((95.0 - fromPole) / 10.0, 0.0, 1.0);
            }
            const bool upper = alpha[1] > 0.0;
            topX.at<float>(y, x) = upper ? u[1] : u[0];
            topY.at<float>(y, x) = upper ? v[1] : v[0];
            lowX.at<float>(y, x) = u[0];
            lowY.at<float>(y, x) = v[0];
            coverage.at<float>(y, x) = upper ? static_cast<float>(alpha[1]) : 1.0f;
            if (upper && alpha[1] < 1.0) {
                bandFirst = std::min(bandFirst, y);
                bandLast = std::max(bandLast, y);
            }
        }
    }
    if (bandLast < bandFirst) {
        state.SkipWithError("no seam band");
        return;
    }
    const cv::Range band(bandFirst, bandLast + 1);
    cv::Mat topXY;
    cv::Mat topFraction;
    cv::convertMaps(topX, topY, topXY, topFraction, CV_16SC2);
    cv::Mat lowXY;
    cv::Mat lowFraction;
    cv::convertMaps(lowX.rowRange(band), lowY.rowRange(band), lowXY, lowFraction, CV_16SC2);
    const cv::Mat bandCoverage = coverage.rowRange(band).clone();
    const cv::Mat bandRest = 1.0f - bandCoverage;
    std::vector<uint8_t> planes(3 * pixels);
    for (size_t i = 0; i < planes.size(); ++i) {
        planes[i] = static_cast<uint8_t>((i * 7 + i / kWidth * 3) & 255);
    }
    std::vector<cv::Mat> in;
    std::vector<cv::Mat> full;
    std::vector<cv::Mat> lower;
    for (int p = 0; p < 3; ++p) {
        in.emplace_back(kHeight, kWidth, CV_8UC1, planes.data() + p * pixels);
        full.emplace_back(kHeight, kWidth, CV_8UC1);
        lower.emplace_back(band.size(), kWidth, CV_8UC1);
    }
    cv::Mat halves[2] = {cv::Mat(kHeight / 2, kWidth / 2, CV_8UC1),
                         cv::Mat(kHeight / 2, kWidth / 2, CV_8UC1)};
    for (auto _ : state) {
        for (int p = 0; p < 3; ++p) {
            cv::remap(in[p], full[p], topXY, topFraction, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            cv::remap(in[p], lower[p], lowXY, lowFraction, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            cv::Mat shown = full[p].rowRange(band);
            cv::blendLinear(shown, lower[p], bandCoverage, bandRest, shown);
        }
        cv::resize(full[1], halves[0], halves[0].size(), 0, 0, cv::INTER_AREA);
        cv::resize(full[2], halves[1], halves[1].size(), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(halves[1].data);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.counters["band_rows"] = band.size();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
}
BENCHMARK(BM_StitchLookupsOpenCV)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CpuStitch(benchmark::State& state) {
    const bool coloured = state.range(0) != 0;
    const int threads = threadsOf(state.range(1));
    const platform::PixelBufferRef src = pattern();
    stitching::CpuStitch stitch(threads);
    if (!stitch.resetMap(kWidth, kHeight, kWidth, kHeight)) {
        state.SkipWithError("size refused");
        return;
    }
    fillMap(stitch.map());
    const platform::PixelBufferRef dst =
        platform::PixelBuffer::create(kWidth, kHeight, platform::PixelFormat::YUV420P);
    stitching::CpuStitch::Settings settings;
    if (coloured) {
        settings.picture = true;
        settings.brightness = 0.55f;
        settings.contrast = 1.2f;
        settings.gains = true;
        settings.lensGains[0][0] = 1.03f;  // as colour matching gives
    }
    // A turned frame: the stitched picture, then sampled again where the turn takes each pixel.
    stitching::CpuStitch::Motion motion;
    motion.turned = state.range(2) != 0;
    renderer::ZUBMatrix::setIdentityM(motion.turn, 0);
    renderer::ZUBMatrix::rotateM(motion.turn, 0, 20.0f, 0.3f, 0.8f, -0.2f);
    platform::PixelBuffer::ScopedLock in(src);
    platform::PixelBuffer::ScopedLock out(dst);
    for (auto _ : state) {
        benchmark::DoNotOptimize(stitch.stitch(*src, *dst, settings, motion));
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CpuStitch)
    ->ArgsProduct({{0, 1}, {1, 0}, {0, 1}})
    ->ArgNames({"coloured", "threads", "turned"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

namespace {

// A turned frame's second lookup on its own (three full-size planes, one thread): ours, from the
// turn's lookups made row by row, against OpenCV's remap of the same planes with fixed-point
// maps (1/32 texel) made once outside the loop, its best case (opencv:1), and made from the same
// lookups every frame, as a turn that changes from frame to frame needs (opencv:2).
void BM_TurnLookup(benchmark::State& state) {
    const bool opencv = state.range(0) != 0;
    const bool mapsPerFrame = state.range(0) == 2;
    float turn[16];
    renderer::ZUBMatrix::setIdentityM(turn, 0);
    renderer::ZUBMatrix::rotateM(turn, 0, 20.0f, 0.3f, 0.8f, -0.2f);
    stitching::FlatTurnLookups lookups;
    lookups.prepare(kWidth, kHeight, turn);
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    std::vector<uint8_t> planes(3 * pixels);
    for (size_t i = 0; i < planes.size(); ++i) {
        planes[i] = static_cast<uint8_t>((i * 7 + i / kWidth * 3) & 255);
    }
    const platform::PixelBufferRef dst =
        platform::PixelBuffer::create(kWidth, kHeight, platform::PixelFormat::YUV420P);
    platform::PixelBuffer::ScopedLock out(dst);
    if (!opencv) {
        stitching::StitchRemap remap;
        if (!remap.reset(kWidth, kHeight, kWidth, kHeight, kWidth)) {
            state.SkipWithError("size refused");
            return;
        }
        remap.finish();
        platform::SliceRunner runner(1);
        const stitching::StitchRemap::Planes source{
            {planes.data(), planes.data() + pixels, planes.data() + 2 * pixels},
            static_cast<size_t>(kWidth),
            kWidth,
            kHeight};
        const uint8_t background[3] = {16, 128, 128};
        for (auto _ : state) {
            benchmark::DoNotOptimize(
                remap.draw(source, &lookups, dst.get(), nullptr, background, runner));
        }
    } else {
        cv::setNumThreads(1);
        cv::Mat mapX(kHeight, kWidth, CV_32FC1);
        cv::Mat mapY(kHeight, kWidth, CV_32FC1);
        std::vector<stitching::StitchRemap::Lookup> row(static_cast<size_t>(kWidth));
        cv::Mat fixedXY;
        cv::Mat fixedFraction;
        auto makeMaps = [&] {
            for (int y = 0; y < kHeight; ++y) {
                lookups.row(y, nullptr, row.data());
                float* xs = mapX.ptr<float>(y);
                float* ys = mapY.ptr<float>(y);
                for (int x = 0; x < kWidth; ++x) {
                    xs[x] = static_cast<float>(row[x].x) / 256.0f;
                    ys[x] = static_cast<float>(row[x].y) / 256.0f;
                }
            }
            cv::convertMaps(mapX, mapY, fixedXY, fixedFraction, CV_16SC2);
        };
        makeMaps();
        std::vector<cv::Mat> in;
        std::vector<cv::Mat> outs;
        for (int p = 0; p < 3; ++p) {
            in.emplace_back(kHeight, kWidth, CV_8UC1, planes.data() + p * pixels);
            outs.emplace_back(kHeight, kWidth, CV_8UC1);
        }
        for (auto _ : state) {
            if (mapsPerFrame) {
                makeMaps();
            }
            for (int p = 0; p < 3; ++p) {
                cv::remap(in[p], outs[p], fixedXY, fixedFraction, cv::INTER_LINEAR,
                          cv::BORDER_REPLICATE);
            }
            benchmark::DoNotOptimize(outs[2].data);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
}
BENCHMARK(BM_TurnLookup)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"opencv"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
