// Frame delivery of the player: a 3840 x 1920 camera movie in slot 0 plays at normal speed
// while the display link posts "MyAVPlayerDisplay"; reports frames delivered per second, frames
// dropped against the movie's 30 frames per second, and the process CPU time per second.
// The clip is ZSS_BENCH_CLIP when set (a camera movie), else one written here.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "media/AtomYoutube.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "platform/media/MovieWriter.h"

namespace {

using namespace platform;
using namespace platform::media;

// The generated path is kept in a static, so later calls in the same process reuse the file
// instead of encoding it again; the process id in the name keeps concurrent runs apart.
std::string benchClip() {
    // A variable that is set but empty counts as unset, and a path given here is returned
    // untouched, without the camera tag being written to it.
    if (const char* clip = std::getenv("ZSS_BENCH_CLIP"); clip && *clip) {
        return clip;
    }
    static std::string path;
    if (!path.empty()) {
        return path;
    }
    path = "/tmp/zss-player-bench-" + std::to_string(getpid()) + ".mp4";
    MovieWriterSettings settings;
    settings.width = 3840;
    settings.height = 1920;
    settings.preset = "ultrafast";
    settings.videoTimescale = 30000;
    // 1000 ticks of 30000 per second is 1/30 s, matching the 1000 * i time stamps below: frame 149
    // starts at 149000 ticks and ends at 150000, which is 5 s.
    settings.frameDuration = {1000, 30000};
    settings.metadata = {{"title", "                                "}};
    MovieWriter writer;
    if (!writer.start(path, settings).ok()) {
        return {};
    }
    auto frame = PixelBuffer::create(3840, 1920);
    for (int i = 0; i < 150; ++i) {  // 5 s
        {
            // The inner block releases the pixel lock before the frame is handed to the writer,
            // and the next pass takes it again to redraw the same buffer.
            PixelBuffer::ScopedLock lock(frame);
            for (int y = 0; y < 1920; ++y) {
                uint8_t* row = lock.row(y);
                for (int x = 0; x < 3840; ++x) {
                    // The cast wraps at 256, so the pattern slides with i: at x = 100 and i = 50
                    // the sum 300 is stored as 44. Consecutive frames therefore always differ.
                    row[4 * x + 0] = static_cast<uint8_t>(x + i * 4);
                    row[4 * x + 1] = static_cast<uint8_t>(y + i * 2);
                    row[4 * x + 2] = static_cast<uint8_t>(x ^ y);
                    row[4 * x + 3] = 255;
                }
            }
        }
        if (!writer.appendVideoFrame(frame, MediaTime{1000LL * i, 30000}).ok()) {
            return {};
        }
    }
    // The movie has to be complete on disk before the camera tag is edited into it by path.
    if (!writer.finish().ok()) {
        return {};
    }
    ::media::AtomYoutube atoms;
    (void)atoms.modifyUdtaTagOpeImageAdjustCameraType(path, "ReRec", false, 3);
    return path;
}

double cpuSeconds() {
    rusage usage{};
    // RUSAGE_SELF sums all threads of the process, so work done off the benchmark thread is
    // counted too.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_DisplayLinkDelivery3840x1920(benchmark::State& state) {
    const std::string clip = benchClip();
    if (clip.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    for (auto _ : state) {
        ::media::MyAVPlayer player;
        std::atomic<int64_t> delivered{0};
        std::mutex mutex;
        std::set<int64_t> times;  // distinct frame times, in ticks
        // The callback holds references to the counter, mutex and set, which are declared earlier
        // so that they outlive hook.
        auto hook = NotificationCenter::defaultCenter().addObserver(
            ::media::MSG_MyAVPlayerDisplay, &player, [&](const Notification& n) {
                auto buffer = n.userInfo.get(::media::key::kPixBuff).object<PixelBuffer>();
                auto time = n.userInfo.get(::media::key::kTime).object<MediaTime>();
                if (buffer && time) {
                    delivered.fetch_add(1);
                    std::lock_guard<std::mutex> lock(mutex);
                    // Bringing times to one timescale lets a repeated frame collapse into a single
                    // entry: 1/30 s is 1000 whatever scale it came in.
                    times.insert(time->convertedTo(30000).value);
                }
            });
        if (!player.openFileIndex(clip, 0)) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The main queue is run while waiting, for five seconds at most.
        while (player.getStatus(0) != 1 && std::chrono::steady_clock::now() < ready) {
            MainQueue::runFor(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the link starts
        // Frames posted before playback starts are subtracted through this baseline; the set of
        // times is not reset here.
        const int64_t before = delivered.load();
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        player.setRateRate(0, 1.0f);
        // Stops short of the movie's end: a 5 s clip plays for 4 s, a 3 s clip for 2.7 s.
        const double playSeconds = std::min(4.0, player.getDuration(0) - 0.3);
        std::this_thread::sleep_for(std::chrono::duration<double>(playSeconds));
        player.setRateRate(0, 0.0f);
        // Measured rather than taken from playSeconds, since a sleep may overrun.
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpuSeconds() - cpu0;
        const int64_t count = delivered.load() - before;
        const double expected = wall * player.getFPS(0);
        state.counters["frames_per_s"] = count / wall;
        // With 4 s at 30 frames per second 120 are expected, so 117 delivered gives 3; a surplus
        // is reported as 0.
        state.counters["dropped"] = std::max(0.0, expected - static_cast<double>(count));
        state.counters["distinct_frames"] = static_cast<double>(times.size());
        state.counters["cpu_per_s"] = cpu / wall;
    }
}
// One iteration is fixed because each plays in real time and assigns the counters afresh.
BENCHMARK(BM_DisplayLinkDelivery3840x1920)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
