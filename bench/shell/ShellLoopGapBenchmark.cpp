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
#include <functional>
#include <string>

#include "ProgramSession.h"
#include "media/MyAVPlayer.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerWindow.h"
#include "viewer/ViewerWindowOSD.h"

namespace {

using shell::program::ProgramPlace;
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

// Each iteration: the set-up, the journey with the meter running, the tidy-up; only the journey
// is measured (the loop left to run a moment after each step, so late work counts too).
void measureJourney(benchmark::State& state, const std::function<bool()>& before,
                    const std::function<bool()>& journey, const std::function<bool()>& after) {
    LoopGapMeter meter;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool ok = before();
        settleAfter();
        state.ResumeTiming();
        meter.start();
        ok = ok && journey();
        settleAfter();
        longest = std::max(longest, meter.stop());
        state.PauseTiming();
        ok = ok && after();
        settleAfter();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the journey did not reach its end");
            return;
        }
    }
    state.counters["gap_max_ms"] = longest;
}

bool nothing() {
    return true;
}

bool openFirst() {
    return openFromBrowser(ProgramPlace::kFirstMovie);
}

void BM_TabChange(benchmark::State& state) {
    measureJourney(
        state, nothing,
        [] {
            session->clickTab(shell::program::kTabStitchX);
            const bool stitch = waitFor([] { return session->inFront(session->d().stitchPage()); });
            settleAfter();
            session->clickTab(shell::program::kTabPlaybackX);
            return stitch && waitFor([] { return session->inFront(session->d().browserPage()); });
        },
        nothing);
}

void BM_Back(benchmark::State& state) {
    measureJourney(state, openFirst, backToBrowser, nothing);
}

void BM_FileOpen(benchmark::State& state) {
    measureJourney(state, nothing, openFirst, backToBrowser);
}

void BM_NextFile(benchmark::State& state) {
    uint64_t opening = 0;
    measureJourney(
        state,
        [&] {
            const bool ok = openFirst() && waitFor([] {
                                return viewerWindow()->overlay()->btn_next->isEnabled();
                            });
            opening = viewerWindow()->getPlayer()->getOpenSerial(0);
            return ok;
        },
        [&] {
            viewerWindow()->overlay()->btn_next->click();
            return waitFor(
                       [&] { return viewerWindow()->getPlayer()->getOpenSerial(0) != opening; }) &&
                   viewerShowsAPicture();
        },
        backToBrowser);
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
    if (!shell::program::ProgramPlace::keepCamerasOnLoopback()) {
        std::fprintf(stderr, "cannot write the camera settings\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    if (place.workingFolderOfTwoMovies("movies", 30).empty()) {
        std::fprintf(stderr, "cannot write the movies\n");
        return 1;
    }
    ProgramSession program;
    if (!program.start()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    session = &program;
    if (!program.listsTwoMovies()) {
        std::fprintf(stderr, "the browser did not list the movies\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int code = program.quit();
    program.end();
    return code;
}
