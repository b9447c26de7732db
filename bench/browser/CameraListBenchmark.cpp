// The grid over the simulated camera's list through the real camera link: 1,000 files listed by
// the file server (XML) with 160 x 120 thumbnails. Time to the laid-out cells, time to the last
// thumbnail, the longest main-thread turns and the peak memory. ZSS_BROWSER_CAMERA_FILES sets
// the count (1000).

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchMeasures.h"
#include "CameraSimulator.h"
#include "DiscoveryResponder.h"
#include "browser/MyImageGrid.h"
#include "camera/interface/WiFiInterface.h"
#include "camera/interface/WiFiLinkSettings.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/protocol/ProtocolSettings.h"
#include "fileserver/FileServer.h"
#include "platform/UserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Falls back to 1000 when the variable is unset. Values below 1 and text that is not a number
// become 1.
int cameraFileCount() {
    const char* n = std::getenv("ZSS_BROWSER_CAMERA_FILES");
    return n != nullptr ? std::max(1, std::atoi(n)) : 1000;
}

// Lets the benchmark block until the link reports a camera. The callback and wait() share ready
// under the mutex, so they may run on different threads.
class Connected : public WiFiInterfaceDelegate {
public:
    void myWiFiResultWiFiStatus(WiFiInterface*, const _CameraStatus_t* s) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Once set, ready stays set: a later null status does not take it back.
        ready = ready || s != nullptr;
        changed.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before sleeping, so a status that came before wait() is not
        // missed. The result is false if ten seconds pass without one.
        return changed.wait_for(lock, 10s, [&] { return ready; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
};

class Notices : public MyImageGridDelegate {
public:
    void gridViewNotifyFileCount(MyImageGrid*, uint64_t) override { counted = true; }
    void gridViewCompleteThumbnail(MyImageGrid*, bool) override { complete = true; }
    bool counted = false;
    bool complete = false;
};

// Encodes one plain picture in memory. The same bytes are served for every file, so the encoding
// cost is paid once, before the timing.
std::string thumbnailJpeg() {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes.toStdString();
}

// Plays both sides in one process: simulator, discovery responder and file server on one, the real
// link and the grid on the other. Everything the client will ask for is in place before the link
// is created, and the timing starts only after it has connected.
void BM_GridFillFromCamera(benchmark::State& state) {
    const int count = cameraFileCount();
    camerasim::CameraSimulator sim;
    camerasim::DiscoveryResponder responder;
    FileServer files;
    auto& d = platform::UserDefaults::standard();
    (void)d.set(ProtocolSettings::kTimeScaleKey, 0.1);
    (void)d.set(ProtocolSettings::kDiscoveryQueryPortKey, responder.port());
    const uint16_t replyPort = camerasim::DiscoveryResponder::FreeUdpPort();
    (void)d.set(ProtocolSettings::kDiscoveryReplyPortKey, replyPort);
    (void)d.set(ProtocolSettings::kDualLensAddressKey, "127.0.0.1");
    (void)d.set(camera::LiveViewSettings::kDualLensAddressKey, "127.0.0.1");
    (void)d.set(WiFiLinkSettings::kHTTPPortKey, files.port());
    // The responder has to answer on the port that was just stored in the settings, so both get
    // the same value.
    responder.setReplyPort(replyPort);
    responder.setReplies(
        {camerasim::DiscoveryResponder::Reply("ZELMAR QX848RT", "127.0.0.1", sim.port())});
    std::atomic<bool> stop{false};
    // The thread holds sim and stop by reference, so it must be joined before they go out of
    // scope. The flag is atomic because this function sets it while the thread reads it.
    std::thread heartbeat([&] {
        while (!stop) {
            sim.sendHeartbeat();
            std::this_thread::sleep_for(50ms);
        }
    });
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LIST>\n<ALLFile>\n";
    const std::string jpeg = thumbnailJpeg();
    for (int i = 1; i <= count; ++i) {
        const std::string path = "/DCIM/100/F" + std::to_string(i) + ".JPG";
        // NAME is the path without its leading slash. For i = 1 the record holds DCIM/100/F1.JPG,
        // /DCIM/100/F1.JPG, time code 1380677835 and index 1.
        list += "<File><NAME>" + path.substr(1) + "</NAME><FPATH>" + path +
                "</FPATH><SIZE>1000</SIZE><TIMECODE>" + std::to_string(1380677834 + i) +
                "</TIMECODE><DCFINDEX>" + std::to_string(i) + "</DCFINDEX></File>\n";
        files.setBody(path, jpeg, "image/jpeg");
    }
    files.setBody("/", list + "</ALLFile>\n</LIST>\n", "text/xml");
    auto connected = std::make_shared<Connected>();
    auto wifi = WiFiInterface::create(connected);
    if (!connected->wait()) {
        // There is no return here: after SkipWithError the loop below runs no iteration, and
        // control still reaches the join at the end. Destroying a thread that has not been joined
        // would terminate the process.
        state.SkipWithError("the simulated camera did not connect");
    }
    for (auto _ : state) {
        QScrollArea area;
        area.resize(790, 459);
        auto* grid = new MyImageGrid;
        grid->resize(770, 0);
        area.setWidget(grid);
        Notices notices;
        grid->setDelegate(&notices);
        area.show();
        std::vector<double> turns;
        double cellsMs = 0;
        const auto start = Clock::now();
        grid->startLoadContentsFromWifi(wifi, 430);
        // Bounds the wait if the last thumbnail never comes. A last_thumbnail_ms near 600,000
        // means this limit ended the loop.
        const auto deadline = start + 600s;
        while (!notices.complete && Clock::now() < deadline) {
            const auto t0 = Clock::now();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            turns.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            // A cellsMs of 0 means not measured yet, so the time is taken once. The extra event
            // pass counts towards it but is not recorded as a turn.
            if (cellsMs == 0 && notices.counted) {
                QApplication::processEvents();  // the coalesced layout
                cellsMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        const double lastMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(lastMs / 1000);
        state.counters["files"] = static_cast<double>(grid->cells().size());
        state.counters["cells_laid_out_ms"] = cellsMs;
        state.counters["last_thumbnail_ms"] = lastMs;
        state.counters["turn_p50_ms"] = browserbench::percentile(turns, 0.5);
        state.counters["turn_p99_ms"] = browserbench::percentile(turns, 0.99);
        state.counters["turn_max_ms"] = browserbench::percentile(turns, 1.0);
        // The high-water mark covers the whole process since its start, so the simulator, the
        // server and the encoded list are part of it.
        state.counters["peak_rss_MiB"] =
            static_cast<double>(browserbench::statusKiB("VmHWM:")) / 1024;
        // Done while the grid and its delegate still exist, before the end of the iteration
        // destroys them.
        grid->startLoadContentsFromWifi(nullptr, 0);
    }
    // This function's hold on the link is dropped while the simulator still sends heartbeats; then
    // the thread is told to stop. The join waits for at most about one 50 ms sleep plus a
    // heartbeat under way.
    wifi.reset();
    stop = true;
    heartbeat.join();
}
// Manual time reports the span from the load call to the last thumbnail, leaving out the servers'
// set-up and the connection.
BENCHMARK(BM_GridFillFromCamera)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
