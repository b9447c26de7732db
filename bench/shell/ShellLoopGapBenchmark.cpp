// The window's responsiveness: the whole program (the real ShellApplication and its pages, over
// two dual-lens movies in the working folder) is driven through a tab change, the viewer's back,
// a file opened from the browser and the viewer's next file, and a zero-delay timer notes how
// late each of its turns comes: the longest gap between two turns of the main event loop during
// each journey is the time the window could not answer. Target: under 50 ms each.
// Runs on the offscreen platform unless DISPLAY names an X server.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ProgramSession.h"
#include "camera/files/QFURL.h"
#include "fixtures/CameraClips.h"
#include "media/MyAVPlayer.h"
#include "platform/UserDefaults.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerWindow.h"
#include "viewer/ViewerWindowOSD.h"

namespace {

using shell::program::ProgramSession;

ProgramSession* session = nullptr;

// Notes the gap between consecutive turns of the main loop while it runs.
class LoopGapMeter {
public:
    LoopGapMeter() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longestNs_ = std::max(longestNs_, now - lastNs_);
            lastNs_ = now;
        });
    }
    void start() {
        longestNs_ = 0;
        clock_.start();
        lastNs_ = 0;
        timer_.start();
    }
    // The longest gap since start, in milliseconds, the last one up to now included.
    double stop() {
        timer_.stop();
        longestNs_ = std::max(longestNs_, clock_.nsecsElapsed() - lastNs_);
        return static_cast<double>(longestNs_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return kittest::waitUntil(condition, timeoutMs);
}

// The loop left to run a moment after a journey's visible end, so late work counts too.
void settleAfter() {
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() >= 400; }, 1000);
}

viewer::ViewerWindow* viewerWindow() {
    return dynamic_cast<viewer::ViewerWindow*>(session->d().viewerPage()->view());
}

bool viewerShowsAPicture() {
    viewer::StitchView* view = viewerWindow()->view_output;
    const uint64_t shown = view->shownFrameCount();
    return waitFor([&] { return view->shownFrameCount() > shown; });
}

bool openFromBrowser(const std::string& name) {
    MyImageItem* cell = session->cellNamed(name);
    if (cell == nullptr) {
        return false;
    }
    const QPoint centre = cell->rect().center();
    QTest::mouseClick(cell, Qt::LeftButton, {}, centre);
    if (!waitFor([cell] { return cell->isFocus(); }, 5000)) {
        return false;
    }
    QTest::mouseDClick(cell, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(cell, Qt::LeftButton, {}, centre);
    return waitFor([] { return session->inFront(session->d().viewerPage()); }) &&
           viewerShowsAPicture();
}

bool backToBrowser() {
    viewerWindow()->btn_back->click();
    return waitFor([] { return session->inFront(session->d().browserPage()); });
}

void report(benchmark::State& state, double longestMs) {
    state.counters["gap_max_ms"] = benchmark::Counter(longestMs, benchmark::Counter::kAvgThreads);
}

void BM_TabChange(benchmark::State& state) {
    LoopGapMeter meter;
    double longest = 0;
    for (auto _ : state) {
        meter.start();
        session->clickTab(shell::program::kTabStitchX);
        const bool stitch = waitFor([] { return session->inFront(session->d().stitchPage()); });
        settleAfter();
        session->clickTab(shell::program::kTabPlaybackX);
        const bool browser = waitFor([] { return session->inFront(session->d().browserPage()); });
        settleAfter();
        longest = std::max(longest, meter.stop());
        if (!stitch || !browser) {
            state.SkipWithError("the tab did not change");
            return;
        }
    }
    report(state, longest);
}

void BM_Back(benchmark::State& state) {
    LoopGapMeter meter;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool opened = openFromBrowser("R0010001.MP4");
        settleAfter();
        state.ResumeTiming();
        meter.start();
        const bool back = opened && backToBrowser();
        settleAfter();
        longest = std::max(longest, meter.stop());
        if (!back) {
            state.SkipWithError("the viewer did not go back");
            return;
        }
    }
    report(state, longest);
}

void BM_FileOpen(benchmark::State& state) {
    LoopGapMeter meter;
    double longest = 0;
    for (auto _ : state) {
        meter.start();
        const bool opened = openFromBrowser("R0010001.MP4");
        settleAfter();
        longest = std::max(longest, meter.stop());
        state.PauseTiming();
        const bool back = opened && backToBrowser();
        settleAfter();
        state.ResumeTiming();
        if (!back) {
            state.SkipWithError("the file did not open");
            return;
        }
    }
    report(state, longest);
}

void BM_NextFile(benchmark::State& state) {
    LoopGapMeter meter;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool ok = openFromBrowser("R0010001.MP4");
        viewer::ViewerWindowOSD* osd = viewerWindow()->overlay();
        ok = ok && waitFor([osd] { return osd->btn_next->isEnabled(); }, 5000);
        settleAfter();
        const auto player = viewerWindow()->getPlayer();
        const uint64_t opening = player->getOpenSerial(0);
        state.ResumeTiming();
        meter.start();
        if (ok) {
            osd->btn_next->click();
            ok = waitFor([&] { return player->getOpenSerial(0) != opening; }) &&
                 viewerShowsAPicture();
        }
        settleAfter();
        longest = std::max(longest, meter.stop());
        state.PauseTiming();
        ok = ok && backToBrowser();
        settleAfter();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the next file did not open");
            return;
        }
    }
    report(state, longest);
}

BENCHMARK(BM_TabChange)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Back)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileOpen)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextFile)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    shell::program::ProgramPlace place;
    if (!place.ok()) {
        std::fprintf(stderr, "%s\n", place.error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    const std::string folder = place.folder("movies");
    fixtures::ClipRecipe dual;
    dual.width = 1920;
    dual.height = 960;
    dual.frames = 30;
    dual.cameraType = 3;
    dual.vrMode = 2;
    dual.picture = fixtures::Picture::Position;
    for (const char* name : {"R0010001.MP4", "R0010002.MP4"}) {
        if (!fixtures::writeCameraMovie(folder + "/" + name, dual).ok()) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    (void)platform::UserDefaults::standard().set(
        "CURRENT_DIR", platform::Value(QFURL::fileURL(folder).toString()));
    ProgramSession program;
    if (!program.start()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    session = &program;
    if (!waitFor([&] {
            return program.cellNamed("R0010001.MP4") != nullptr &&
                   program.cellNamed("R0010002.MP4") != nullptr;
        })) {
        std::fprintf(stderr, "the browser did not list the movies\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int code = program.quit();
    program.end();
    return code;
}
