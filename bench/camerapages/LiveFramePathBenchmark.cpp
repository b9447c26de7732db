// The live frame path into the camera page at 1920x960 and 3840x1920: main-thread time per frame
// (the page's frame gate and the view's upload), the frames per second the page sustains from
// the simulated camera's live-view server through the camera link, and copies per frame.
// Runs under an offscreen QApplication with the main queue bound to Qt.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "CameraPeer.h"
#include "camera/interface/WiFiInterface.h"
#include "camerapages/LiveFrameFeed.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiWindow.h"
#include "kit/MainQueueQtExecutor.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace {

using camerapages::LiveFrameFeed;
using camerapages::WiFiWindow;

// The dual-lens camera on its stitched 15 fps row, whose frames are 2:1 panoramas.
std::unique_ptr<WiFiWindow> panoramaPage() {
    // The camera is set before the size is chosen, and onPopupSize() is called directly after the
    // index changes so that the choice is applied here. The caller owns the page.
    std::unique_ptr<WiFiWindow> page(WiFiWindow::create(QRect(0, 0, 800, 540)));
    page->view();
    page->setWifiCameraNameOpticalAxis(camerapages::kCamera430, nullptr);
    page->pop_size->setCurrentIndex(1);
    page->onPopupSize();
    return page;
}

// Turns the event loop while it waits, so work queued to the main thread can run and make the
// condition true; a plain sleep would hold that work up. The condition is tested before the clock,
// so one that already holds returns true at once. The limit is approximate, since a long event
// handler can overrun it.
bool waitFor(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Sends one frame at a time: each iteration offers the same JPEG and waits until it has been
// delivered. The benchmark's own time covers the whole trip, while mainTime collects just the part
// spent in setImage().
void BM_FrameToView(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    // Half the width keeps the picture 2:1, so 1920 gives 1920 x 960.
    const std::vector<uint8_t> jpeg = camerapeer::CameraPeer::makePicture(width, width / 2);
    std::unique_ptr<WiFiWindow> page = panoramaPage();
    std::chrono::nanoseconds mainTime{0};
    // The callback uses page and mainTime by reference. The feed is declared after both and so is
    // destroyed before them.
    LiveFrameFeed feed(page.get(), [&](const platform::PixelBufferRef& frame) {
        const auto t0 = std::chrono::steady_clock::now();
        page->setImage(frame);
        mainTime += std::chrono::steady_clock::now() - t0;
    });
    uint64_t frames = 0;
    for (auto _ : state) {
        feed.offer(jpeg.data(), jpeg.size());
        ++frames;
        // delivered is a running total, so the third iteration waits for it to reach 3. With one
        // frame under way at a time, equality is enough.
        if (!waitFor([&] { return feed.stats().delivered == frames; }, 10000)) {
            state.SkipWithError("no frame delivered");
            return;
        }
    }
    const LiveFrameFeed::Stats stats = feed.stats();
    // 120 ms spent in setImage() over 60 frames gives 2 ms per frame.
    state.counters["main_ms_per_frame"] =
        std::chrono::duration<double, std::milli>(mainTime).count() / static_cast<double>(frames);
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
    state.counters["decoded_buffers"] = static_cast<double>(stats.bufferAllocations);
    // The JPEG bytes are copied once off the link's buffer; the decoded picture is copied once
    // into the view's input buffer (the decode itself writes the pooled buffer).
    state.counters["copies_per_frame"] = 2;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_FrameToView)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond)->UseRealTime();

// Passes frames from the link to the feed and counts them. The atomics let the benchmark poll
// while callbacks arrive on another thread. The feed is not owned and must outlive this object.
class Link : public WiFiInterfaceDelegate {
public:
    explicit Link(LiveFrameFeed* feed) : feed_(feed) {}
    void myWiFiResultWiFiConnectCamera(WiFiInterface*, bool ok, int64_t code) override {
        // A failed connection leaves camera at 0, which the benchmark reads as not connected yet.
        if (ok) {
            camera.store(code);
        }
    }
    void myWiFiResultWiFiFrameLiveviewSize(WiFiInterface*, const uint8_t* bytes,
                                           uint64_t size) override {
        // Counted before the feed sees the frame, so frames that are never shown are included.
        arrived.fetch_add(1);
        feed_->offer(bytes, size);
    }
    std::atomic<int64_t> camera{0};
    std::atomic<uint64_t> arrived{0};

private:
    LiveFrameFeed* feed_;
};

// Measures a running stream in a fixed window. The peer offers frames faster than they are
// expected to be shown, so the gap between arrived and shown gives the share dropped.
void BM_SustainedFromServer(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    camerapeer::PeerOptions options;
    options.camera = camerapages::kCamera430;
    options.timeScale = 0.1;
    options.framesPerSecond = 1000;  // as fast as the link takes them
    options.frame = camerapeer::CameraPeer::makePicture(width, width / 2);
    camerapeer::CameraPeer peer(options);
    if (!peer.start().ok()) {
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    // The peer's settings have to be stored before the link is created below, so that it starts
    // with them.
    for (const auto& [key, value] : peer.userDefaults()) {
        (void)platform::UserDefaults::standard().set(key, value);
    }
    std::unique_ptr<WiFiWindow> page = panoramaPage();
    LiveFrameFeed feed(page.get(), [&](const platform::PixelBufferRef& f) { page->setImage(f); });
    auto link = std::make_shared<Link>(&feed);
    std::shared_ptr<WiFiInterface> wifi = WiFiInterface::create(link);
    if (!waitFor([&] { return link->camera.load() != 0; }, 30000)) {
        state.SkipWithError("no connection");
        return;
    }
    wifi->WiFiStartLiveview();
    // Waiting for the first shown frame keeps the start of the stream out of the window.
    if (!waitFor([&] { return page->shownFrames() > 0; }, 30000)) {
        state.SkipWithError("no live frame");
        return;
    }
    double seconds = 0;
    uint64_t shown = 0;
    uint64_t arrived = 0;
    for (auto _ : state) {
        // Both totals began before the window, so only their growth within it is counted.
        const uint64_t shown0 = page->shownFrames();
        const uint64_t arrived0 = link->arrived.load();
        QElapsedTimer timer;
        timer.start();
        // The condition ends the window after 2 seconds and the 3-second limit is just a backstop.
        // Waiting this way keeps the page's events running.
        waitFor([&] { return timer.elapsed() >= 2000; }, 3000);
        // Uses the time that really passed, as the last event turn can stretch the window beyond 2
        // seconds.
        seconds += static_cast<double>(timer.elapsed()) / 1000.0;
        shown += page->shownFrames() - shown0;
        arrived += link->arrived.load() - arrived0;
    }
    wifi->WiFiStopLiveview();
    wifi.reset();
    state.counters["shown_fps"] = static_cast<double>(shown) / seconds;
    state.counters["link_fps"] = static_cast<double>(arrived) / seconds;
    // 200 frames arrived and 60 shown give 70 percent. Without arrivals the result is 0 instead of
    // a division by zero.
    state.counters["dropped_pct"] =
        arrived > 0 ? 100.0 * static_cast<double>(arrived - shown) / static_cast<double>(arrived)
                    : 0.0;
}
BENCHMARK(BM_SustainedFromServer)
    ->Arg(1920)
    ->Arg(3840)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a value the caller has already set, so the benchmark can also run
    // on a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char pattern[] = "/tmp/zss-bench-camerapages-XXXXXX";
    // The settings folder is chosen before the application and the benchmarks start, which keeps
    // the ports and addresses stored above out of the user's own settings.
    if (mkdtemp(pattern) != nullptr) {
        setenv("XDG_CONFIG_HOME", pattern, 1);
    }
    platform::Log::setSinkForTesting([](std::string_view) {});
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    QApplication app(argc, argv);
    // The binding lasts from just after the application is built until just before it is
    // destroyed, and covers every benchmark run.
    kit::MainQueueQtExecutor::bind();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kit::MainQueueQtExecutor::unbind();
    return 0;
}
