// The per-frame hook on screen: a 1440 x 720 panorama playing in the perspective projection of a
// 1920 x 1080 view, through the player binding, with no cinematic path, a path of 100 key points
// and one tracking span of 10,000 samples; main-queue step times p50/p99 and frame rates. And
// object tracking at preset 1: measured frames per second, each including the player's step.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "fixtures/CameraClips.h"
#include "kit/MainQueueQtExecutor.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/NotificationCenter.h"
#include "viewer/CinemaEditController.h"
#include "viewer/CinemaEditTableController.h"
#include "viewer/ObjectTrackingController.h"
#include "viewer/StitchView.h"
#include "viewer/StitchView_PlayerWrapper.h"

namespace {

// The movie is made on the first call and its path kept in a static, so the reference stays valid
// for the whole process and later benchmarks pay nothing for it.
const std::string& clip() {
    static const std::string path = [] {
        const std::string p = "/tmp/zss-bench-cinema-patch.mp4";
        // Existence is the only check: a file left by an earlier run is used as it is, and a
        // changed recipe takes effect only once that file is deleted.
        if (!std::filesystem::exists(p)) {
            fixtures::ClipRecipe recipe;
            recipe.width = 1440;
            recipe.height = 720;
            recipe.frames = 150;
            recipe.picture = fixtures::Picture::MovingPatch;
            (void)fixtures::writeCameraMovie(p, recipe);
        }
        return p;
    }();
    return path;
}

viewer::UnfoldData perspective() {
    viewer::UnfoldData r;
    r.fileMode = 1;
    r.unfold = 13;
    r.dir = 102;
    r.viewAspect = 3;
    r.lensType = 1;
    r.lensRadiusA = 1.0;
    r.lensRadiusB = 1.0;
    return r;
}

// Takes a copy so that sorting leaves the caller's order alone. The index p * (n - 1) is cut to a
// whole number, without interpolation: for 100 values and p = 0.99 it is 98, the second largest.
// No values give 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// Runs the Qt event loop on the calling thread until the condition holds or the limit passes. The
// condition is asked once more at the end, so one met by the last events still counts. A condition
// that is false throughout turns this into a run of fixed length.
bool pump(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

// Members are built in declaration order: the hook takes the tracking controller and the wrapper
// takes the hook, so these three must keep their order.
struct Bench {
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    viewer::StitchView view{nullptr, QRect(0, 0, 1920, 1080)};
    viewer::ObjectTrackingController tracking;
    viewer::CinemaEditController hook{tracking};
    viewer::StitchView_PlayerWrapper wrapper{hook};
    std::shared_ptr<viewer::CinemaEditTableController> path =
        std::make_shared<viewer::CinemaEditTableController>();

    bool open() {
        view.show();
        wrapper.setIDPlayerView(nullptr, player, &view);
        hook.setIDPlayerViewTable(nullptr, player, &view, path);
        // The wait of up to 10 s for status 1 starts only if the file was accepted; the view's
        // mode is set after both succeed.
        if (!player->openFileIndex(clip(), 0) ||
            !pump([&] { return player->getStatus(0) == 1; }, 10000)) {
            return false;
        }
        view.setMode(perspective());
        return true;
    }
};

// 0 no path, 1 100 key points over the clip, 2 one span of 10,000 samples over it.
void BM_HookOnScreen(benchmark::State& state) {
    // The library's own time includes opening the clip and building the path, so the results to
    // read are the counters.
    for (auto _ : state) {
        Bench b;
        if (!b.open()) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        const double duration = b.player->getDuration(0);
        if (state.range(0) == 1) {
            for (int i = 0; i < 100; ++i) {
                // Points lie at 0 %, 1 % ... 99 % of the clip, and the middle value climbs from 0
                // to 356.4, just short of a full turn.
                b.path->addItemTimeDataAutoMoveDataTrackingSlider(
                    0, duration * i / 100.0, viewer::AutoMoveData{0.0f, 3.6f * i, 90.0f}, nullptr,
                    nullptr);
            }
        } else if (state.range(0) == 2) {
            std::vector<viewer::TrackingData> samples;
            for (int i = 0; i < 10000; ++i) {
                // The middle value reaches 359.964 at the last sample. The flag is true for
                // samples 1, 501 ... 9501, 20 in all.
                samples.push_back(viewer::TrackingData{duration * i / 10000.0, 0.0f,
                                                       0.036f * static_cast<float>(i), 90.0f,
                                                       i % 500 == 1});
            }
            b.path->addItemTimeDataAutoMoveDataTrackingSlider(1, 0.0, std::nullopt, &samples,
                                                              nullptr);
        }
        std::vector<double> steps;
        steps.reserve(4096);
        std::chrono::steady_clock::time_point begun;
        // Called with true as a step begins and false as it ends. It holds references to locals of
        // this pass, so it has to be removed before they go.
        b.hook.setStepObserver([&](bool begins) {
            if (begins) {
                begun = std::chrono::steady_clock::now();
            } else {
                // The clock is read before push_back runs, so storing the value is not part of the
                // step's time.
                steps.push_back(std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - begun)
                                    .count());
            }
        });
        // Restarts the clip at its end so that frames keep coming for the whole run. The seek is
        // queued instead of made inside the player's own notification.
        auto loop = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerEnd, b.player.get(), [&b](const platform::Notification&) {
                platform::MainQueue::async([&b] {
                    (void)b.player->seekToTime(0.0);
                    b.player->setRateRate(0, 1.0f);
                });
            });
        b.player->setRateRate(0, 1.0f);
        (void)pump([&] { return b.hook.framesShown() > 0; }, 10000);
        // Steps from start-up are dropped, and the running totals are noted so that the counters
        // hold only the timed stretch.
        steps.clear();
        const uint64_t delivered = b.hook.framesDelivered();
        const uint64_t shown = b.hook.framesShown();
        const uint64_t painted = b.view.shownFrameCount();
        QElapsedTimer run;
        run.start();
        (void)pump([] { return false; }, 4000);
        // The real elapsed time is used because the last events may overrun the limit: 120 frames
        // in 4010 ms are 29.9 per second, not 30.
        const double seconds = static_cast<double>(run.elapsed()) / 1000.0;
        // The loop observer goes first, so an end reached now cannot queue another restart after
        // the rate is set to 0.
        loop.reset();
        b.player->setRateRate(0, 0.0f);
        b.hook.setStepObserver(nullptr);
        state.counters["delivered_fps"] =
            static_cast<double>(b.hook.framesDelivered() - delivered) / seconds;
        state.counters["stepped_fps"] = static_cast<double>(b.hook.framesShown() - shown) / seconds;
        state.counters["painted_fps"] =
            static_cast<double>(b.view.shownFrameCount() - painted) / seconds;
        state.counters["step_p50_ms"] = percentile(steps, 0.5);
        state.counters["step_p99_ms"] = percentile(steps, 0.99);
    }
    const char* labels[] = {"no path", "100 key points", "a span of 10,000 samples"};
    state.SetLabel(labels[state.range(0)]);
}
// One pass is fixed because each already plays for 4 s, and a further pass would overwrite the
// counters.
BENCHMARK(BM_HookOnScreen)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TrackingPreset1(benchmark::State& state) {
    for (auto _ : state) {
        Bench b;
        if (!b.open() || !b.player->seekToTime(0.0) ||
            !pump([&] { return b.hook.framesShown() > 0; }, 10000)) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        b.view.setViewAngleYZoom(0.0f, 0.0f, 69.8f);
        b.view.update();
        // update() only schedules a paint, so this count is taken before the repaint; the wait
        // then lets the new view angle reach the picture before tracking starts.
        const uint64_t painted = b.view.shownFrameCount();
        (void)pump([&] { return b.view.shownFrameCount() > painted; }, 5000);
        b.hook.setEnableCinemaEdit(true);
        QElapsedTimer run;
        run.start();
        b.hook.startTracking(1);
        (void)pump(
            [&] {
                // Any status other than tracking ends the wait, whatever the reason. It is asked
                // at once, so startTracking must already have set the tracking status when it
                // returns.
                return b.tracking.statusObjectTrack() !=
                       viewer::ObjectTrackingController::kStatusTracking;
            },
            60000);
        const double seconds = static_cast<double>(run.elapsed()) / 1000.0;
        state.counters["measured_frames"] = static_cast<double>(b.tracking.framesMeasured());
        // The controller is new in each pass, so its total needs no starting value: 150 frames
        // measured in 5 s give 30.
        state.counters["tracked_fps"] = static_cast<double>(b.tracking.framesMeasured()) / seconds;
        (void)b.hook.stopTracking();
    }
    state.SetLabel("1280 x 720 sampling, 20 x 20 square, one player step per frame");
}
BENCHMARK(BM_TrackingPreset1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, which reads it then; a value from the caller's environment
    // is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Undone while the QApplication still exists, the reverse of the order in which the two were
    // set up.
    kit::MainQueueQtExecutor::unbind();
    return 0;
}
