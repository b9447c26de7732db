// Exact-frame thumbnails of a 10-minute 3840 x 1920, 30 fps H.264 movie (a 30-frame GOP without
// B-frames and a 300-frame GOP with them, both made once with the ffmpeg tool and kept in the
// build folder): time to fill a 24-column strip at the start, the middle and near the end, the
// same fill through the ffmpeg tool with an exact seek (as a ratio), time for a one-frame
// scroll, a ten-frame scroll and a slider jump, and the resident memory over 200 jumps.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "WorkspaceBenchSupport.h"

#include "workspace/FramePictureLoader.h"
#include "workspace/MyFrameView.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kColumns = 24;
constexpr int kCell = 30;
constexpr int kFrames = 18000;  // 10 minutes at 30 fps
constexpr int kJumps = 200;

const char* gopName(int gop) {
    return gop == 30 ? "GOP 30" : "GOP 300 with B-frames";
}

// The movie of that GOP, written once (to a side file, renamed when complete).
std::string movie(int gop) {
    const std::string dir = ZSS_STRIP_MOVIE_DIR;
    const std::string path = dir + "/gop" + std::to_string(gop) + ".mp4";
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::filesystem::create_directories(dir);
    const std::string partial = dir + "/gop" + std::to_string(gop) + ".partial.mp4";
    const std::string command =
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=3840x1920:rate=30:duration=600"
        " -c:v libx264 -preset ultrafast -g " +
        std::to_string(gop) + " -sc_threshold 0 -bf " + (gop == 30 ? "0" : "3") +
        " -pix_fmt yuv420p -threads 3 " + partial;
    std::fprintf(stderr, "writing %s once (a few minutes)\n", path.c_str());
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::filesystem::rename(partial, path);
    return path;
}

bool waitLoaded(const workspace::MyFrameView& view) {
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    while (view.gridView()->isUpdating()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Seconds from a move until every cell of the strip has its picture.
template <typename Move>
double timed(workspace::MyFrameView& view, Move move) {
    const auto start = Clock::now();
    move();
    if (!waitLoaded(view)) {
        return -1.0;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The 24 frames around the centre through the ffmpeg tool, seeking exactly to the first.
double ffmpegFill(const std::string& path, int64_t firstFrame) {
    char seek[32];
    std::snprintf(seek, sizeof seek, "%.6f", static_cast<double>(firstFrame) / 30.0);
    const std::string command = std::string("ffmpeg -v error -nostdin -ss ") + seek + " -i " +
                                path + " -frames:v " + std::to_string(kColumns) +
                                " -s 120x120 -pix_fmt bgra -f rawvideo -y /dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        return -1.0;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int64_t centreOf(int where) {
    switch (where) {
        case 0:
            return 0;
        case 1:
            return kFrames / 2;
        default:
            return kFrames - 20;
    }
}

void BM_StripFill(benchmark::State& state) {
    const int gop = static_cast<int>(state.range(0));
    const int64_t centre = centreOf(static_cast<int>(state.range(1)));
    const std::string path = movie(gop);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not write the movie");
        return;
    }
    double ffmpegSeconds = 0;
    double stripSeconds = 0;
    int64_t firstFrame = 0;
    for (auto _ : state) {
        // a new strip each time: the generator opens the file anew
        workspace::MyFrameView view(QRect(0, 0, kColumns * kCell, kCell));
        view.show();
        const double s = timed(view, [&] { view.setFileBaseFrame(path, centre); });
        if (s < 0) {
            state.SkipWithError("the strip did not fill");
            return;
        }
        state.SetIterationTime(s);
        stripSeconds += s;
        firstFrame = view.gridView()->startFrame();
        ffmpegSeconds += ffmpegFill(path, firstFrame);
    }
    state.counters["first_frame"] = static_cast<double>(firstFrame);
    state.counters["ffmpeg_exact_s"] = ffmpegSeconds / static_cast<double>(state.iterations());
    state.counters["strip_over_ffmpeg"] = stripSeconds / ffmpegSeconds;
    state.SetLabel(gopName(gop));
}
BENCHMARK(BM_StripFill)
    ->ArgsProduct({{30, 300}, {0, 1, 2}})
    ->ArgNames({"gop", "at"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// kind 0: one frame on, 1: ten frames on, 2: a slider jump to a far frame.
void BM_StripMove(benchmark::State& state) {
    const int gop = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const std::string path = movie(gop);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not write the movie");
        return;
    }
    workspace::MyFrameView view(QRect(0, 0, kColumns * kCell, kCell));
    view.show();
    view.setFileBaseFrame(path, 1000);
    waitLoaded(view);
    const uint64_t requestedBefore = view.gridView()->requestedPictures();
    uint32_t seed = 12345;
    for (auto _ : state) {
        int64_t target = view.getCenterFrame() + (kind == 0 ? 1 : 10);
        if (kind == 2) {
            seed = seed * 1664525u + 1013904223u;
            target = 100 + static_cast<int64_t>(seed % (kFrames - 200));
        }
        const double s = timed(view, [&] { view.setSeek(target); });
        if (s < 0) {
            state.SkipWithError("the strip did not fill");
            return;
        }
        state.SetIterationTime(s);
    }
    state.counters["pictures_per_move"] =
        static_cast<double>(view.gridView()->requestedPictures() - requestedBefore) /
        static_cast<double>(state.iterations());
    static const char* const kinds[] = {"one-frame scroll", "ten-frame scroll", "slider jump"};
    state.SetLabel(std::string(gopName(gop)) + ", " + kinds[kind]);
}
BENCHMARK(BM_StripMove)
    ->ArgsProduct({{30, 300}, {0, 1, 2}})
    ->ArgNames({"gop", "move"})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Resident memory over 200 slider jumps: the pictures are (columns + 3) x 120 x 120 x 4 bytes
// and one decoder, so the steady size must not grow with the jumps.
void BM_StripMemory(benchmark::State& state) {
    const int gop = static_cast<int>(state.range(0));
    const std::string path = movie(gop);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not write the movie");
        return;
    }
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = workspacebench::statusMiB("VmRSS:");
        workspace::MyFrameView view(QRect(0, 0, kColumns * kCell, kCell));
        view.show();
        view.setFileBaseFrame(path, 0);
        waitLoaded(view);
        uint32_t seed = 777;
        double afterFirst = 0;
        double afterTenth = 0;
        for (int jump = 0; jump < kJumps; ++jump) {
            seed = seed * 1664525u + 1013904223u;
            view.setSeek(100 + static_cast<int64_t>(seed % (kFrames - 200)));
            waitLoaded(view);
            if (jump == 0) {
                afterFirst = workspacebench::statusMiB("VmRSS:");
            } else if (jump == 9) {
                afterTenth = workspacebench::statusMiB("VmRSS:");
            }
        }
        const double last = workspacebench::statusMiB("VmRSS:");
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_after_jump1_MiB"] = afterFirst;
        state.counters["rss_after_jump10_MiB"] = afterTenth;
        state.counters["rss_after_jump200_MiB"] = last;
        state.counters["rss_peak_MiB"] = workspacebench::statusMiB("VmHWM:");
        state.counters["pictures_MiB"] =
            (kColumns + 3) * 4.0 * workspace::FramePictureLoader::kPictureSize *
            workspace::FramePictureLoader::kPictureSize / (1024.0 * 1024.0);
    }
    state.SetLabel(gopName(gop));
}
BENCHMARK(BM_StripMemory)->Arg(30)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return workspacebench::runBenchmarks(argc, argv);
}
