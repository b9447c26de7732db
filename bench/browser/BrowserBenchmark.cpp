// The grid over a folder of camera files (three stills to one movie, 1920 x 960), made once into
// a cache folder: time to the first full screen, total fill time, the longest main-thread turns,
// memory per cell and the paint time of page steps. ZSS_BROWSER_FILES sets the count (2000).

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMeasures.h"
#include "browser/MyImageGrid.h"
#include "camera/files/QFURL.h"
#include "fixtures/CameraClips.h"
#include "kit/MainQueueQtExecutor.h"
#include "platform/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

// Text that is not a number reads as 0 in atoi and is raised to 1, as are 0 and negative values,
// so the folder holds at least one file.
int fileCount() {
    const char* n = std::getenv("ZSS_BROWSER_FILES");
    return n != nullptr ? std::max(1, std::atoi(n)) : 2000;
}

// Makes the fixtures once and reuses them in later runs. The marker file is written after the
// loop, so a run broken off partway leaves a folder without it and the next run writes the files
// again. The count is part of the folder's name, which keeps runs of different sizes apart.
std::string cacheFolder(int count) {
    const std::string folder = "/tmp/zss-browser-bench-" + std::to_string(count);
    const std::string done = folder + "/.complete";
    if (std::filesystem::exists(done)) {
        return folder;
    }
    std::filesystem::create_directories(folder);
    fixtures::ClipRecipe recipe;
    recipe.width = 1920;
    recipe.height = 960;
    recipe.frames = 1;
    for (int i = 0; i < count; ++i) {
        // Indices 0, 1 and 2 are stills and 3 is a movie, then the pattern repeats: 2000 files
        // hold 500 movies.
        const bool movie = i % 4 == 3;
        char name[32];
        std::snprintf(name, sizeof name, "R%07d.%s", i, movie ? "MP4" : "JPG");
        const std::string path = folder + "/" + name;
        const platform::Status s = movie ? fixtures::writeCameraMovie(path, recipe)
                                         : fixtures::writeCameraStill(path, recipe);
        if (!s.ok()) {
            std::fprintf(stderr, "fixture %s: %s\n", name, s.message().c_str());
        }
    }
    std::ofstream(done) << "ok\n";
    return folder;
}

using browserbench::percentile;

long rssKiB() {
    return browserbench::statusKiB();
}

// The fill loop polls this flag between event turns. It is a plain bool, so the callback has to
// come on the thread that turns the events.
class Done : public MyImageGridDelegate {
public:
    void gridViewCompleteThumbnail(MyImageGrid*, bool) override { complete = true; }
    bool complete = false;
};

void BM_GridFillFromFolder(benchmark::State& state) {
    const int count = fileCount();
    const std::string folder = cacheFolder(count);
    for (auto _ : state) {
        QScrollArea area;
        area.resize(790, 459);
        // The scroll area takes ownership in setWidget and deletes the grid when the iteration
        // ends.
        auto* grid = new MyImageGrid;
        grid->resize(790 - 20, 0);
        area.setWidget(grid);
        Done done;
        grid->setDelegate(&done);
        area.show();
        // Read once the empty grid is on show, so the window's own memory stays out of the figure
        // per cell.
        const long rssBefore = rssKiB();
        // First screen: as many cells as the viewport shows.
        const size_t firstScreen = static_cast<size_t>(5 * std::max(1, (grid->width() - 15) / 140));
        std::vector<double> turns;
        double firstScreenMs = 0;
        const auto start = Clock::now();
        grid->loadContentsOfURL(QFURL::fileURL(folder).toString(), 0);
        while (!done.complete) {
            const auto t0 = Clock::now();
            // The 5 ms limit is checked between events and cannot interrupt a handler. A turn well
            // above 5 ms therefore shows work that blocked the main thread, while turns with
            // nothing to do add values near 0 and pull the median down.
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            turns.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            // At a grid width of 770, (770 - 15) / 140 gives 5 columns, so 25 cells count as the
            // first screen. If the grid never holds that many, the counter stays 0.
            if (firstScreenMs == 0 && grid->cells().size() >= firstScreen) {
                // grab() paints before it returns, so the time includes drawing the cells and not
                // just adding them.
                area.viewport()->grab();
                firstScreenMs =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        // Handles what was still queued when the last thumbnail was reported, before the fill time
        // is taken.
        QApplication::processEvents();
        const double fillMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const long rssAfter = rssKiB();
        // Page steps of one row through the whole grid.
        std::vector<double> paints;
        area.verticalScrollBar()->setValue(0);
        // A maximum of 1000 gives the positions 0, 107 and so on to 963, which makes ten paints.
        for (int y = 0; y <= area.verticalScrollBar()->maximum(); y += 107) {
            area.verticalScrollBar()->setValue(y);
            const auto t0 = Clock::now();
            area.viewport()->grab();
            paints.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        state.SetIterationTime(fillMs / 1000);
        state.counters["files"] = static_cast<double>(grid->cells().size());
        state.counters["first_screen_ms"] = firstScreenMs;
        state.counters["fill_ms"] = fillMs;
        state.counters["turn_p50_ms"] = percentile(turns, 0.5);
        // The index is cut to a whole number: for 200 turns 0.99 * 199 is 197.01, so the sorted
        // value at 197 is taken.
        state.counters["turn_p99_ms"] = percentile(turns, 0.99);
        state.counters["turn_max_ms"] = percentile(turns, 1.0);
        state.counters["rss_after_MiB"] = static_cast<double>(rssAfter) / 1024;
        // A growth of 51200 KiB over 2000 cells gives 25.6. The lower bound of 1 avoids a division
        // by zero for an empty grid.
        state.counters["per_cell_KiB"] =
            static_cast<double>(rssAfter - rssBefore) / std::max<size_t>(1, grid->cells().size());
        state.counters["scroll_p50_ms"] = percentile(paints, 0.5);
        state.counters["scroll_p99_ms"] = percentile(paints, 0.99);
    }
}
BENCHMARK(BM_GridFillFromFolder)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    // The camera benchmark's link settings go to a settings folder of its own.
    char settings[] = "/tmp/zss-browser-bench-config.XXXXXX";
    // mkdtemp writes the final name into the array. If it fails, XDG_CONFIG_HOME stays as it was.
    if (mkdtemp(settings) != nullptr) {
        setenv("XDG_CONFIG_HOME", settings, 1);
    }
    QApplication app(argc, argv);
    // Bound once the application exists and unbound before it is destroyed, so the benchmarks run
    // entirely between the two.
    kit::MainQueueQtExecutor::bind();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kit::MainQueueQtExecutor::unbind();
    return 0;
}
