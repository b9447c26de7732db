// One table for the 360 view:
// - BM_DrawableReadBack: one 1920 x 1080 read-back of the drawable as BGRA and as RGBA (the RGBA
//   read is what a swizzling last pass would leave to read; BGRA needs no such pass).
// - BM_OnScreen: a 3840 x 1920 movie in slot 0 through display link, main-queue hop, upload,
//   render, read-back and paint in a 1920 x 1080 view, as a panorama (mode 21) and as a dual
//   fisheye stitched while shown (mode 23): frames delivered and shown per second, the dropped
//   share, and p50/p99 of each stage in milliseconds.
// - BM_Export: the player's export of that clip at 3840 x 1920 and 1920 x 960, each frame rendered
//   off screen by the view's renderer (view path) or handed on as it came (pass-through):
//   frames per second, the export's peak resident memory and the resident memory once record
//   mode has ended (the ring's pages handed back).
// - BM_PageExport: the same export through the viewer page's own callbacks (ViewerPageExporter)
//   at 3840 x 1920 and 1920 x 960, in a plain projection, following a cinematic path of 100 key
//   points, and replaying a recorded view path of 100 entries: frames per second and peak
//   resident memory.
// - BM_IdleViews: the resident memory that four views cost before any export (their rings are
//   reserved, not touched).
// Runs under Qt's offscreen platform; the clip is made once in /tmp/zss-bench-viewer.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/CameraClips.h"
#include "kit/MainQueueQtExecutor.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerDelegate.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/OutputSizeTable.h"
#include "platform/GlContext.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/media/VideoFrameReader.h"
#include "viewer/CinemaEditTableController.h"
#include "viewer/PlayerFrameFeed.h"
#include "viewer/StitchView.h"
#include "viewer/ViewerPageExporter.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kClipDir = "/tmp/zss-bench-viewer";

// The dual-fisheye clip of the benchmarks: 3 s at 30 frames per second.
const std::string& clip() {
    static const std::string path = [] {
        std::filesystem::create_directories(kClipDir);
        const std::string p = kClipDir + "/dual-3840x1920.mp4";
        if (!std::filesystem::exists(p)) {
            fixtures::ClipRecipe recipe;
            recipe.width = 3840;
            recipe.height = 1920;
            recipe.frames = 90;
            recipe.cameraType = 3;
            recipe.vrMode = 2;
            recipe.picture = fixtures::Picture::Position;
            if (!fixtures::writeCameraMovie(p, recipe)) {
                std::fprintf(stderr, "viewer_bench: cannot write %s\n", p.c_str());
            }
        }
        return p;
    }();
    return path;
}

// A 2:1 source of the dual-lens camera, LCD up.
viewer::UnfoldData sphereRecord(int fileMode, int unfold, int viewAspect) {
    viewer::UnfoldData record;
    record.fileMode = fileMode;
    record.unfold = unfold;
    record.dir = 102;
    record.viewAspect = viewAspect;
    record.lensType = 3;
    record.lensRadiusA = record.lensRadiusB = 1.0;
    return record;
}

double msOf(std::chrono::nanoseconds d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Milliseconds of one stage, frame after frame.
class StageTimes {
public:
    void add(double ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        ms_.push_back(ms);
    }
    double percentile(double p) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ms_.empty()) {
            return 0.0;
        }
        std::vector<double> sorted = ms_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<size_t>(p * static_cast<double>(sorted.size() - 1))];
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        ms_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<double> ms_;
};

StageTimes gUpload;
StageTimes gRender;
StageTimes gReadBack;
StageTimes gPaint;
double gLastRenderMs = 0.0;  // main thread: the render inside the paint being timed

// The real renderer, with the upload and the render timed.
const viewer::OcvrApi& timedApi() {
    static const viewer::OcvrApi api = [] {
        viewer::OcvrApi a = viewer::OcvrApi::real();
        a.set_frame = [](ocvr_handle_t* h, int32_t index, void* buffer) {
            const auto start = Clock::now();
            const int32_t r = ocvr_set_frame(h, index, buffer);
            gUpload.add(msOf(Clock::now() - start));
            return r;
        };
        a.render = [](ocvr_handle_t* h, int32_t index, void* readback, void* ring, void* pano,
                      int32_t show) {
            const auto start = Clock::now();
            const int32_t r = ocvr_render(h, index, readback, ring, pano, show);
            gLastRenderMs = msOf(Clock::now() - start);
            return r;
        };
        return a;
    }();
    return api;
}

// The view with its paint timed; the render and read-back inside it are split off.
class TimedView : public viewer::StitchView {
public:
    using StitchView::StitchView;

protected:
    void paintEvent(QPaintEvent* event) override {
        gLastRenderMs = 0.0;
        const uint64_t shownBefore = shownFrameCount();
        const auto start = Clock::now();
        StitchView::paintEvent(event);
        const double totalMs = msOf(Clock::now() - start);
        const double readMs = shownFrameCount() > shownBefore ? msOf(lastReadbackTime()) : 0.0;
        gReadBack.add(readMs);
        gRender.add(gLastRenderMs - readMs);
        gPaint.add(totalMs - gLastRenderMs);
    }
};

void BM_DrawableReadBack(benchmark::State& state) {
    const bool bgra = state.range(0) == 0;
    auto context = platform::GlContext::create();
    if (!context) {
        state.SkipWithError("no GL context");
        return;
    }
    platform::GlContext::Scope scope(*context);
    (void)context->setDrawableSize(1920, 1080);
    context->bindDrawable();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> pixels(1920u * 1080u * 4u);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context->drawableFramebuffer());
    for (auto _ : state) {
        glReadPixels(0, 0, 1920, 1080, bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(bgra ? "BGRA" : "RGBA");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1920 * 1080 * 4);
}
BENCHMARK(BM_DrawableReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Painting one read-back picture, flipped, into a 1920 x 1080 backing store: from BGRA bytes
// (Format_RGB32) and from RGBA bytes (Format_RGBX8888, converted by the painter).
void BM_PaintFlipped(benchmark::State& state) {
    const bool bgra = state.range(0) == 0;
    std::vector<uint8_t> pixels(1920u * 1080u * 4u, 0x80);
    const QImage picture(pixels.data(), 1920, 1080, 1920 * 4,
                         bgra ? QImage::Format_RGB32 : QImage::Format_RGBX8888);
    QImage store(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&store);
        painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, 1080.0));
        painter.drawImage(QRect(0, 0, 1920, 1080), picture);
    }
    state.SetLabel(bgra ? "BGRA as RGB32" : "RGBA as RGBX8888");
}
BENCHMARK(BM_PaintFlipped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OnScreen(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const std::string& path = clip();
    for (auto _ : state) {
        TimedView view(nullptr, QRect(0, 0, 1920, 1080), timedApi());
        view.show();
        media::MyAVPlayer player;
        viewer::PlayerFrameFeed feed(&player, &view);
        if (!player.openFileIndex(path, 0)) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        QElapsedTimer wait;
        wait.start();
        while (player.getStatus(0) != 1 && wait.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        view.setMode(sphereRecord(mode == 21 ? 1 : 2, mode == 21 ? 12 : 13, 3));
        // The clip plays in a loop for as long as the run lasts.
        auto loop = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerEnd, &player, [&player](const platform::Notification&) {
                platform::MainQueue::async([&player] {
                    (void)player.seekToTime(0.0);
                    player.setRateRate(0, 1.0f);
                });
            });
        player.setRateRate(0, 1.0f);
        // Timed from the first delivered frame on.
        wait.restart();
        while (feed.framesDelivered() == 0 && wait.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (StageTimes* t : {&gUpload, &gRender, &gReadBack, &gPaint}) {
            t->clear();
        }
        const uint64_t shownBefore = view.shownFrameCount();
        const uint64_t deliveredBefore = feed.framesDelivered();
        const uint64_t droppedBefore = feed.framesDropped();
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        loop.reset();
        player.setRateRate(0, 0.0f);
        QCoreApplication::processEvents();
        const double seconds = static_cast<double>(run.elapsed()) / 1000.0;
        const double delivered = static_cast<double>(feed.framesDelivered() - deliveredBefore);
        state.counters["delivered_fps"] = delivered / seconds;
        state.counters["shown_fps"] =
            static_cast<double>(view.shownFrameCount() - shownBefore) / seconds;
        state.counters["dropped_%"] =
            delivered > 0
                ? 100.0 * static_cast<double>(feed.framesDropped() - droppedBefore) / delivered
                : 0.0;
        const struct {
            const char* name;
            StageTimes* times;
        } kStages[] = {{"upload", &gUpload},
                       {"render", &gRender},
                       {"readback", &gReadBack},
                       {"paint", &gPaint}};
        for (const auto& s : kStages) {
            state.counters[std::string(s.name) + "_p50_ms"] = s.times->percentile(0.5);
            state.counters[std::string(s.name) + "_p99_ms"] = s.times->percentile(0.99);
        }
    }
    state.SetLabel(mode == 21 ? "panorama, mode 21" : "dual fisheye stitched, mode 23");
}
BENCHMARK(BM_OnScreen)->Arg(21)->Arg(23)->Iterations(1)->Unit(benchmark::kSecond);

// The export's peak resident memory: the kernel's high-water mark, reset before the export.
void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A "Vm...:" line of /proc/self/status, in MiB.
double statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtod(line.c_str() + length, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

double peakRssMiB() {
    return statusMiB("VmHWM:");
}

double rssMiB() {
    return statusMiB("VmRSS:");
}

// Renders each source frame off screen into the view's export ring, or hands it on unchanged.
class ExportDelegate : public media::MyAVPlayerDelegate {
public:
    ExportDelegate(viewer::StitchView* view, int width, int height)
        : view_(view), width_(width), height_(height) {}

    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time,
                                              const platform::PixelBufferRef& buf1,
                                              platform::media::MediaTime,
                                              const platform::PixelBufferRef&,
                                              const media::MyAVPlayerAudioRef& audio) override {
        ++frames;
        if (view_ == nullptr) {
            player.setRecBuffFrameTimeAudio(buf1->baseAddress(), time, audio);
            return;
        }
        if (frames == 1) {
            view_->SetPixelFrameTimeNo(buf1, time, 0);  // declares the input's size
        }
        uint8_t* slot = view_->SetPixelBuff2WidthHeightPrev(buf1, nullptr, width_, height_, false);
        if (slot == nullptr) {
            player.setRec(false);
            return;
        }
        player.setRecBuffFrameTimeAudio(slot, time, audio);
    }

    int frames = 0;

private:
    viewer::StitchView* view_;
    int width_;
    int height_;
};

// Exports the whole clip in slot 0 at a row of the movie size table through the delegate, with
// the view in the record mode the caller chose; counts frames per second and the peak resident
// memory, then ends record mode. False (the benchmark skipped) when the export did not start.
bool timedExport(benchmark::State& state, media::MyAVPlayer& player, viewer::StitchView& view,
                 int sizeIndex, const std::shared_ptr<media::MyAVPlayerDelegate>& delegate,
                 const std::function<int()>& frames) {
    const std::string out = kClipDir + "/export.mp4";
    player.setOutputFile(out);
    player.setOutputSize(static_cast<uint32_t>(sizeIndex));
    player.setOutputAudio(0);
    player.setTrimingStart(0.0);
    player.setTrimingEnd(player.getDuration(0));
    player.setDelegate(delegate);
    resetPeakRss();
    const auto start = Clock::now();
    if (!player.startRec()) {
        state.SkipWithError("the export did not start");
        view.setRecModeDir(false, 0, 0);
        return false;
    }
    player.execRec();
    player.waitForRec();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["frames_per_s"] = frames() / seconds;
    state.counters["peak_rss_MiB"] = peakRssMiB();
    view.setRecModeDir(false, 0, 0);
    std::error_code error;
    std::filesystem::remove(out, error);
    return true;
}

void BM_Export(benchmark::State& state) {
    const int sizeIndex = static_cast<int>(state.range(0));  // 1: 3840 x 1920, 3: 1920 x 960
    const bool viewPath = state.range(1) != 0;
    const std::string& path = clip();
    for (auto _ : state) {
        viewer::StitchView view(nullptr, QRect(0, 0, 960, 540));
        view.setMode(sphereRecord(2, 12, 0));
        media::MyAVPlayer player;
        if (!player.openFileIndex(path, 0)) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        int32_t width = 0;
        int32_t height = 0;
        media::OutputSizeTable::getImageSizeWidthHeight(sizeIndex, &width, &height);
        auto delegate = std::make_shared<ExportDelegate>(viewPath ? &view : nullptr, width, height);
        view.setRecModeDir(viewPath, 0, 0);
        if (!timedExport(state, player, view, sizeIndex, delegate,
                         [&] { return delegate->frames; })) {
            return;
        }
        state.counters["rss_after_rec_MiB"] = rssMiB();
        state.SetLabel(std::to_string(width) + "x" + std::to_string(height) +
                       (viewPath ? ", view path" : ", pass-through"));
    }
}
BENCHMARK(BM_Export)->Args({1, 1})->Args({1, 0})->Args({3, 1})->Args({3, 0})->Iterations(1)->Unit(
    benchmark::kSecond);

// The page's adapter: forwards the player's calls to the page's exporter.
class PageDelegate : public media::MyAVPlayerDelegate {
public:
    explicit PageDelegate(viewer::ViewerPageExporter& exporter) : exporter_(exporter) {}
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time1,
                                              const platform::PixelBufferRef& buf1,
                                              platform::media::MediaTime time2,
                                              const platform::PixelBufferRef& buf2,
                                              const media::MyAVPlayerAudioRef& audio) override {
        ++frames;
        (void)exporter_.exportMovieFrame(player, time1, buf1, time2, buf2, audio);
    }
    int frames = 0;

private:
    viewer::ViewerPageExporter& exporter_;
};

enum PagePath { kPlain = 0, kCinemaPath = 1, kViewPath = 2 };
constexpr int kPathEntries = 100;

void BM_PageExport(benchmark::State& state) {
    const int sizeIndex = static_cast<int>(state.range(0));  // 1: 3840 x 1920, 3: 1920 x 960
    const auto kind = static_cast<PagePath>(state.range(1));
    const std::string& path = clip();
    for (auto _ : state) {
        viewer::StitchView view(nullptr, QRect(0, 0, 960, 540));
        view.setMode(sphereRecord(2, 13, 1));
        media::MyAVPlayer player;
        if (!player.openFileIndex(path, 0)) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        const double duration = player.getDuration(0);
        viewer::ViewerPageExporter exporter(view);
        auto table = std::make_shared<viewer::CinemaEditTableController>();
        if (kind == kCinemaPath) {
            for (int i = 0; i < kPathEntries; ++i) {
                const double t = duration * i / kPathEntries;
                table->addItemTimeDataAutoMoveDataTrackingSlider(
                    viewer::CinemaEditData::kTypePoint, t,
                    viewer::AutoMoveData{0.0f, static_cast<float>(7 * i % 360), 90.0f}, nullptr,
                    nullptr);
            }
            exporter.setCinemaPath(table);
        }
        if (kind == kViewPath) {
            // A path recorded while the movie played, the view turning a little at each entry.
            platform::media::VideoFrameReader reader;
            std::optional<platform::media::VideoFrame> first;
            if (!reader.open(path).ok() || !(first = reader.nextFrame())) {
                state.SkipWithError("cannot read the clip");
                return;
            }
            view.setProc(true);
            for (int i = 0; i < kPathEntries; ++i) {
                (void)view.setPTRY(2.0f, 0);
                view.SetPixelFrameTimeNo(
                    first->buffer,
                    platform::media::MediaTime::fromSeconds(duration * i / kPathEntries, 30000), 0);
            }
            view.setProc(false);
        }
        int32_t width = 0;
        int32_t height = 0;
        media::OutputSizeTable::getImageSizeWidthHeight(sizeIndex, &width, &height);
        auto delegate = std::make_shared<PageDelegate>(exporter);
        view.setRecModeDir(true, 0, 0);
        if (!timedExport(state, player, view, sizeIndex, delegate,
                         [&] { return delegate->frames; })) {
            return;
        }
        static const char* const kNames[] = {"plain", "100 key points", "100-entry view path"};
        state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + ", " + kNames[kind]);
    }
}
BENCHMARK(BM_PageExport)
    ->ArgsProduct({{1, 3}, {kPlain, kCinemaPath, kViewPath}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_IdleViews(benchmark::State& state) {
    for (auto _ : state) {
        const double before = rssMiB();
        std::vector<std::unique_ptr<viewer::StitchView>> views;
        for (int i = 0; i < 4; ++i) {
            views.push_back(std::make_unique<viewer::StitchView>(nullptr, QRect(0, 0, 960, 540)));
            views.back()->setMode(sphereRecord(2, 12, 0));
        }
        state.counters["rss_four_views_MiB"] = rssMiB() - before;
        state.counters["rings_reserved_MiB"] =
            4.0 * viewer::ExportRing::kSlots * viewer::ExportRing::kSlotBytes / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_IdleViews)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kit::MainQueueQtExecutor::unbind();
    return 0;
}
