// A grid's worth of camera thumbnails through the camera-link facade at the camera's own time
// limits (time scale 1.0): the dual-lens camera simulated on 127.0.0.1 (discovery, control
// connection, web server), 100 thumbnails requested at once or one after another, timed from the
// first request to the 100th report. Every transfer stops and restarts the heartbeat around it.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "CameraSimulator.h"
#include "DiscoveryResponder.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/interface/WiFiInterface.h"
#include "camera/interface/WiFiLinkSettings.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/protocol/ProtocolSettings.h"
#include "fileserver/FileServer.h"
#include "platform/Log.h"
#include "platform/PixelBuffer.h"
#include "platform/UserDefaults.h"
#include "platform/media/JpegEncoder.h"

namespace {

using camerasim::DiscoveryResponder;
using platform::Dictionary;

// Measures 100 thumbnail requests from WiFiInterface down to simulated servers on the loopback
// address. The settings are pointed at the simulators' ports first, because the interface finds
// the camera through discovery. Each iteration then creates a Counter and a WiFiInterface, waits
// for the connection outside the measured time, and issues the requests. The interface reports
// back to the Counter, whose condition variable wakes the benchmark thread.
constexpr int kThumbnails = 100;

// Collects the interface's reports. One mutex guards the three values, and each report notifies
// the condition variable, so the waits can run on a different thread from the callbacks.
class Counter : public WiFiInterfaceDelegate, public WiFiPlaybackDelegate {
public:
    void myWiFiResultWiFiConnectCamera(WiFiInterface*, bool ok, int64_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once a connection has succeeded the flag stays set, so a later failed report does not
        // undo it.
        connected_ = connected_ || ok;
        changed_.notify_all();
    }
    void myWiFiResultWiFiThumbnailUserInfo(WiFiInterface*, const platform::PixelBufferRef& image,
                                           const Dictionary&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++thumbnails_;
        // A report without an image still counts as a thumbnail, so the waits end even when
        // pictures are lacking; only this count shows the difference.
        pictures_ += image ? 1 : 0;
        changed_.notify_all();
    }
    bool waitConnected() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is tested before sleeping, so a connection reported before this call is
        // not missed. The result is false if 60 seconds pass without one.
        return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return connected_; });
    }
    bool waitThumbnails(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(600),
                                 [&] { return thumbnails_ >= count; });
    }
    int pictures() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pictures_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;
    int thumbnails_ = 0;
    int pictures_ = 0;
};

std::string thumbnailJpeg() {
    auto frame = platform::PixelBuffer::create(160, 120);
    std::vector<uint8_t> out;
    platform::media::JpegEncoder encoder;
    if (!frame || !encoder.encode(frame, 80, platform::media::JpegEncoder::Chroma::Half, out)) {
        return {};
    }
    return std::string(out.begin(), out.end());
}

void BM_HundredCameraThumbnails(benchmark::State& state) {
    // 1: each thumbnail is asked for when the one before it has come (a grid filling in), 0: all
    // at once.
    const bool sequential = state.range(0) != 0;
    char pattern[] = "/tmp/zss-thumbnail-bench.XXXXXX";
    if (const char* dir = mkdtemp(pattern)) {
        // Set before the settings are written below, so that they go to the scratch folder.
        setenv("XDG_CONFIG_HOME", dir, 1);
    }
    platform::Log::setSinkForTesting([](std::string_view) {});
    camerasim::CameraSimulator sim;
    DiscoveryResponder responder;
    FileServer files;
    const std::string picture = thumbnailJpeg();
    // Each index has its own address: for 7 it is /DCIM/F7.JPG?cmd=get&type=THM&dcfIdx=7, which
    // agrees with the path and index put in the request's dictionary below. All share the same
    // JPEG bytes.
    for (int i = 0; i < kThumbnails; ++i) {
        files.setBody(
            "/DCIM/F" + std::to_string(i) + ".JPG?cmd=get&type=THM&dcfIdx=" + std::to_string(i),
            picture, "image/jpeg");
    }
    auto& d = platform::UserDefaults::standard();
    // The same port goes into the settings and to the responder; the two must agree for the
    // discovery reply to arrive.
    const uint16_t replyPort = DiscoveryResponder::FreeUdpPort();
    (void)d.set(ProtocolSettings::kTimeScaleKey, 1.0);
    (void)d.set(ProtocolSettings::kDiscoveryQueryPortKey, responder.port());
    (void)d.set(ProtocolSettings::kDiscoveryReplyPortKey, replyPort);
    (void)d.set(ProtocolSettings::kDualLensAddressKey, "127.0.0.1");
    (void)d.set(ProtocolSettings::kSingleLensBroadcastKey, "127.0.0.2");
    (void)d.set(camera::LiveViewSettings::kDualLensAddressKey, "127.0.0.1");
    (void)d.set(WiFiLinkSettings::kHTTPPortKey, files.port());
    responder.setReplyPort(replyPort);
    responder.setReplies({DiscoveryResponder::Reply("ZELMAR QX848RT", "127.0.0.1", sim.port())});

    for (auto _ : state) {
        state.PauseTiming();
        // A new Counter for each iteration starts the counts at zero, which the waits for i + 1
        // and kThumbnails rely on.
        auto counter = std::make_shared<Counter>();
        auto wifi = WiFiInterface::create(counter);
        wifi->setDelegatePb(counter);
        if (!counter->waitConnected()) {
            state.SkipWithError("no connection to the simulated camera");
            break;
        }
        // Passing an empty task through the queue lets work queued ahead of it finish before the
        // clock starts.
        wifi->wifiQueue().sync([] {});
        state.ResumeTiming();
        bool all = true;
        // A wait that times out clears all, which ends the loop without sending the remaining
        // requests.
        for (int i = 0; i < kThumbnails && all; ++i) {
            const std::string path = "/DCIM/F" + std::to_string(i) + ".JPG";
            Dictionary info;
            info.set(QFFileInfoAcsPathKey, path);
            info.set(QFFileInfoURLKey, "http://127.0.0.1:" + std::to_string(files.port()) + path);
            info.set(QFFileInfoIndexKey, i);
            wifi->WiFiGetThumbnailSizeUserInfo(info, {160, 120}, Dictionary{});
            if (sequential) {
                // The count is cumulative: after request 0 it waits for 1 report, after request 99
                // for 100.
                all = counter->waitThumbnails(i + 1);
            }
        }
        // In sequential mode the last wait has already met this count, so it returns at once; in
        // the other mode this is the only wait.
        all = all && counter->waitThumbnails(kThumbnails);
        state.PauseTiming();
        state.counters["pictures"] = counter->pictures();
        if (!all) {
            state.SkipWithError("not every thumbnail was reported");
        }
        // The interface is released while the clock is paused, so closing the connection is not
        // counted.
        wifi.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kThumbnails);
    platform::Log::setSinkForTesting({});
}
BENCHMARK(BM_HundredCameraThumbnails)
    ->ArgName("one_after_another")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
