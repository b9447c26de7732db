// The facade against the simulated camera, live-view server and file server together on
// 127.0.0.1: discovery, connection, busy answers, status, recording, heartbeat loss, live view,
// file list, download, screennail, lens calibration, sequences and disconnect.

#include "camera/interface/WiFiInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CameraSimulator.h"
#include "DiscoveryResponder.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/TestImages.h"
#include "camera/interface/WiFiCallbacks.h"
#include "camera/interface/WiFiLinkSettings.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/protocol/ProtocolSettings.h"
#include "fileserver/FileServer.h"
#include "liveviewserver/LiveViewServer.h"
#include "liveviewserver/MultipartWriter.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

using namespace std::chrono_literals;
using camerasim::CameraSimulator;
using camerasim::DiscoveryResponder;
using platform::Dictionary;
using Clock = std::chrono::steady_clock;

namespace {

// An upper bound and not a pause: the waits return as soon as their condition holds, so the full
// time is spent only when something fails to come.
constexpr int kWaitMs = 6000;
constexpr double kTimeScale = 0.1;
// Scaled windows in which something would have happened if the facade were going to do it: a
// retry (0.5 s) four times over, and a whole search of the other network (5 queries of 2 s).
constexpr int kRetryWindowMs = static_cast<int>(4 * 500 * kTimeScale);
// Works out to 1000 ms, and the retry window above to 200 ms. Both are real time, already
// shortened by the scale the facade runs with.
constexpr int kOtherNetworkSearchMs = static_cast<int>(5 * 2000 * kTimeScale);
constexpr const char* kPassword = "87654321";

// Set up during static initialisation, before a test touches the settings. An empty string records
// that no folder could be made, which SetUp checks. The audio driver is set without overwriting,
// so a value from the environment wins.
const std::string kScratch = [] {
    char pattern[] = "/tmp/zss-wifi-test.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir != nullptr) {
        setenv("XDG_CONFIG_HOME", dir, 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    return dir != nullptr ? std::string(dir) : std::string();
}();

// Every delegate call as one line of text, plus the payloads the tests look into.
class Recorder : public WiFiInterfaceDelegate, public WiFiPlaybackDelegate {
public:
    // Called from the facade's threads while the test thread waits, hence the lock and the wake-up
    // for waitFor.
    void add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
    }
    // Returns a copy, so callers can go through it while new lines arrive. count and dump use it
    // and therefore must not hold the mutex themselves, since it is not recursive.
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : lines()) {
            n += l == line ? 1 : 0;
        }
        return n;
    }
    // Counts the lines since the last clear, so one that is already there satisfies the wait at
    // once. To wait for a repetition, pass the total: after one "connect:1:430" a second needs
    // times = 2. It reads lines_ directly because lines() would lock the mutex again.
    bool waitFor(const std::string& line, size_t times = 1, int timeoutMs = kWaitMs) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line)) >= times;
        });
    }
    std::string dump() const {
        std::string out;
        for (const auto& l : lines()) {
            out += l + "\n";
        }
        return out;
    }
    // Removes the text lines alone; the frame counter, the progress values and the stored payloads
    // keep their last state.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

    void myWiFiResultWiFiConnectCamera(WiFiInterface*, bool ok, int64_t code) override {
        add("connect:" + std::to_string(ok) + ":" + std::to_string(code));
    }
    void myWiFiResultWiFiDisconnect(WiFiInterface*, bool ok) override {
        add("disconnect:" + std::to_string(ok));
    }
    void myWiFiResultWiFiStatus(WiFiInterface*, const _CameraStatus_t* s) override {
        add(s != nullptr ? "status" : "status:none");
    }
    void myWiFiResultWiFiStartLiveview(WiFiInterface*, bool ok) override {
        // Successful starts are written down once per recorder, however often they are reported,
        // so a test can wait for a single line. Failures are written each time and do not touch
        // the flag.
        if (!ok || !sawLiveStart_.exchange(true)) {
            add("startlive:" + std::to_string(ok));
        }
    }
    void myWiFiResultWiFiStopLiveview(WiFiInterface*, bool ok) override {
        add("stoplive:" + std::to_string(ok));
    }
    void myWiFiResultWiFiFrameLiveviewSize(WiFiInterface*, const uint8_t* b, uint64_t n) override {
        // Frames are counted and not listed. Only data that begins with the JPEG start marker FF
        // D8 counts, and the length is checked before the bytes are read.
        if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
            ++frames;
        }
    }
    void myWiFiResultWiFiCameraMode(WiFiInterface*, int64_t mode) override {
        add("mode:" + std::to_string(mode));
    }
    void myWiFiResultWiFiCameraParam(WiFiInterface*, const WiFiParameter* p) override {
        add(p != nullptr ? "param:" + std::to_string(p->stillWhiteBalance) : "param:none");
    }
    void myWiFiResultWiFiStillCaptureError(WiFiInterface*, bool ok, int64_t code) override {
        add("still:" + std::to_string(ok) + ":" + std::to_string(code));
    }
    void myWiFiResultWiFiStartRecError(WiFiInterface*, bool ok, int64_t code) override {
        add("startrec:" + std::to_string(ok) + ":" + std::to_string(code));
    }
    void myWiFiResultWiFiStopRec(WiFiInterface*, bool ok) override {
        add("stoprec:" + std::to_string(ok));
    }
    void myWiFiResultWiFiScreennail(WiFiInterface*,
                                    const platform::PixelBufferRef& image) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stored before the line is added, so a test that has seen the line finds the picture
            // in place. The inner block ends first because add takes the same mutex and would
            // otherwise block on itself.
            screennail = image;
        }
        add(image ? "screennail" : "screennail:none");
    }
    void myWiFiNotificationWiFiStateNotify(WiFiInterface*, int32_t code, int32_t notify) override {
        add("state:" + std::to_string(code) + ":" + std::to_string(notify));
    }
    void myWiFiResultWiFiFile(WiFiInterface*, uint64_t transfer,
                              WiFiFileOutcome outcome) override {
        const char* text = outcome == WiFiFileOutcome::Completed   ? "completed"
                           : outcome == WiFiFileOutcome::Cancelled ? "cancelled"
                                                                   : "failed";
        // Two lines per outcome: "file:failed" serves to count outcomes of a kind, "file:7:failed"
        // to follow one transfer by its number.
        add("file:" + std::string(text));
        add("file:" + std::to_string(transfer) + ":" + text);
    }
    void myWiFiResultWiFiFileNotifyTotal(WiFiInterface*, uint64_t transfer, uint64_t received,
                                         uint64_t total) override {
        // Progress overwrites the previous values and adds no line, so after the end of a transfer
        // the tests see its last report.
        lastTransfer = transfer;
        lastReceived = received;
        lastTotal = total;
    }
    void myWiFiResultWiFiLensCalib(WiFiInterface*, const _OpticalAxis_t& axis) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calib = axis;
        }
        add("lens");
    }
    void myWiFiResultWiFiDSCVersion(WiFiInterface*, const char* v) override {
        add(std::string("version:") + (v != nullptr ? v : "none"));
    }
    void myWiFiResultWiFiProfile(WiFiInterface*, const _PrivateProfile_t* p) override {
        // The name is a fixed field that may fill its array without a NUL, so the length is
        // bounded by the array.
        add(p != nullptr ? "profile:" + std::string(p->ssid, strnlen(p->ssid, sizeof(p->ssid)))
                         : "profile:none");
    }
    void myWiFiResultWiFiThumbnailUserInfo(WiFiInterface*, const platform::PixelBufferRef& image,
                                           const Dictionary& info) override {
        // The tag comes from the dictionary the caller passed with the request, which shows that
        // it travels through to the report: "thumb:0:first" is a missing picture for the request
        // tagged "first".
        add("thumb:" + std::to_string(image != nullptr) + ":" + info.get("tag").toString());
    }
    void myWiFiResultWiFiLastFile(WiFiInterface*, const Dictionary* info) override {
        add("last:" + (info != nullptr ? info->get(QFFileInfoAcsPathKey).toString() : "none"));
    }
    void myWiFiResultWiFiDeleteFiles(WiFiInterface*, bool ok) override {
        add("delete:" + std::to_string(ok));
    }
    void myWiFiResultWiFiFiles(WiFiInterface*, const std::vector<Dictionary>* list) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A null list and an empty one look the same here; both end up as "files:0".
            files = list != nullptr ? *list : std::vector<Dictionary>();
            // Taken on arrival, so the time measured for a sequence does not include the test
            // thread's own wake-up.
            filesAt = Clock::now();
        }
        add("files:" + std::to_string(list != nullptr ? list->size() : 0));
    }

    std::atomic<int> frames{0};
    std::atomic<uint64_t> lastTransfer{0};
    std::atomic<uint64_t> lastReceived{0};
    std::atomic<uint64_t> lastTotal{0};
    // Read after the matching line has been seen.
    platform::PixelBufferRef screennail;
    _OpticalAxis_t calib{};
    std::vector<Dictionary> files;
    Clock::time_point filesAt;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
    // Not reset by clear; the fixture makes a new recorder for each test.
    std::atomic<bool> sawLiveStart_{false};
};

std::string fileList(const std::string& files) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LIST>\n<ALLFile>\n" + files +
           "</ALLFile>\n</LIST>\n";
}

class WiFiInterfaceTest : public ::testing::Test {
protected:
    // Fills in the settings before a facade exists, with the ports that the simulators actually
    // got, so that discovery, protocol and file requests all end on this machine. A test creates
    // the facade itself, mostly through connectTo.
    void SetUp() override {
        ASSERT_FALSE(kScratch.empty());
        ASSERT_TRUE(files.running());
        auto& d = platform::UserDefaults::standard();
        ASSERT_TRUE(d.set(ProtocolSettings::kTimeScaleKey, kTimeScale).ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kDiscoveryQueryPortKey, responder.port()).ok());
        // The same number has to reach both sides: the setting tells the facade where to listen,
        // and setReplyPort tells the responder where to send.
        const uint16_t replyPort = DiscoveryResponder::FreeUdpPort();
        ASSERT_TRUE(d.set(ProtocolSettings::kDiscoveryReplyPortKey, replyPort).ok());
        // The two networks: the responder listens on the first only.
        ASSERT_TRUE(d.set(ProtocolSettings::kDualLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kSingleLensBroadcastKey, "127.0.0.2").ok());
        responder.setReplyPort(replyPort);
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kSingleLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kDualLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(WiFiLinkSettings::kHTTPPortKey, files.port()).ok());
        WiFiLinkSettings::setPasswordSource([] { return std::string(kPassword); });
        // Plays the camera's heartbeat every 50 ms on a thread of its own, independent of the
        // requests in a test. Clearing pumping silences it while the connection stays open, which
        // is how the tests imitate a camera that has gone quiet.
        pump = std::thread([this] {
            while (!stopPump) {
                if (pumping) {
                    sim.sendHeartbeat();
                }
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    void TearDown() override {
        // The facade goes first, while the simulators it talks to are still alive.
        wifi.reset();
        stopPump = true;
        // The thread uses sim and the two flags, so it must have ended before the members are
        // destroyed; destroying a thread that is still joinable would end the process.
        pump.join();
        WiFiLinkSettings::setPasswordSource({});
    }

    // Starts the facade with a camera of that product name answering discovery.
    void connectTo(const std::string& product, const std::string& expected) {
        // Set before the facade is created, because its search starts on creation without a
        // further call.
        responder.setReplies({DiscoveryResponder::Reply(product, "127.0.0.1", sim.port())});
        wifi = WiFiInterface::create(recorder);
        ASSERT_TRUE(recorder->waitFor(expected)) << recorder->dump();
        // True when the text begins with "connect:1:", so the status is awaited after a successful
        // connect only.
        if (expected.rfind("connect:1:", 0) == 0) {
            // The status read that follows a connect, so that later requests come after it.
            ASSERT_TRUE(recorder->waitFor("status")) << recorder->dump();
            settle();
        }
    }
    // Lets queued work finish.
    void settle() {
        // The empty block takes its place behind the work already queued, and sync returns once it
        // has run.
        wifi->wifiQueue().sync([] {});
    }
    // One status read to the camera and back: everything posted before it has been sent.
    void roundTrip() {
        // Counted first, so that status lines from earlier reads do not end the wait.
        const size_t before = recorder->count("status");
        wifi->WiFiGetCameraStatus();
        ASSERT_TRUE(recorder->waitFor("status", before + 1)) << recorder->dump();
    }

    CameraSimulator sim;
    DiscoveryResponder responder;
    FileServer files;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<WiFiInterface> wifi;
    // The flags are declared before the thread that reads them, so they are initialised by the
    // time it can run.
    std::atomic<bool> pumping{true};
    std::atomic<bool> stopPump{false};
    std::thread pump;
};

}  // namespace

TEST_F(WiFiInterfaceTest, WithoutACameraSearchesBothNetworksInTurnAndSaysNothing) {
    // The responder has been given no reply, so it records the queries and leaves the search
    // without a result.
    wifi = WiFiInterface::create(recorder);
    // The first search goes to the dual-lens network, the next to the other one: a pause.
    ASSERT_TRUE(responder.waitForQueries(5, kWaitMs));
    EXPECT_FALSE(responder.waitForQueries(6, kOtherNetworkSearchMs / 2));
    EXPECT_EQ(responder.queries().size(), 5u);
    ASSERT_TRUE(responder.waitForQueries(10, kWaitMs))
        << "the third search is back on this network";
    EXPECT_TRUE(recorder->lines().empty()) << recorder->dump();
    EXPECT_EQ(sim.connections(), 0);
}

TEST_F(WiFiInterfaceTest, ConnectsAFoundCameraAndPassesOnStatusAndRecording) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    ASSERT_TRUE(recorder->waitFor("status")) << "the status is read after connecting";

    // Two equal pushes for each state: totalRec 3 means recording and -1 idle, and only the change
    // from one to the other may be reported.
    camerasim::Status recording;
    recording.totalRec = 3;
    ASSERT_TRUE(sim.pushStatus(5, recording));
    ASSERT_TRUE(recorder->waitFor("startrec:1:0"));
    ASSERT_TRUE(sim.pushStatus(5, recording));
    camerasim::Status idle;
    idle.totalRec = -1;
    ASSERT_TRUE(sim.pushStatus(5, idle));
    ASSERT_TRUE(recorder->waitFor("stoprec:1"));
    ASSERT_TRUE(sim.pushStatus(5, idle));
    // One status from connecting and four from the pushes make 5. Waiting for the last one makes
    // sure the repeated idle push has been handled before the reports are counted.
    ASSERT_TRUE(recorder->waitFor("status", 5));
    settle();
    EXPECT_EQ(recorder->count("startrec:1:0"), 1u) << recorder->dump();
    EXPECT_EQ(recorder->count("stoprec:1"), 1u) << recorder->dump();

    sim.setFirmware("1.01", 1000);
    wifi->WifiGetDSCVersion();
    ASSERT_TRUE(recorder->waitFor("version:1.01")) << recorder->dump();
}

// One busy answer is queued per command, so the first send is refused and the second meets the
// camera's normal reply. The test then checks that the command went out twice, no more, with the
// same bytes.
TEST_F(WiFiInterfaceTest, BusyAnswerIsResentOnceAfterTheDelay) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    ASSERT_TRUE(recorder->waitFor("status"));
    const struct {
        const char* name;
        uint32_t command;
        std::function<void()> request;
        // Null where an accepted command leaves no line in the recorder; those rows are judged by
        // the packets alone.
        const char* report;  // after the accepted second send, or none
    } kCases[] = {
        {"still capture", camerasim::kCapture, [&] { wifi->WiFiStillCapture(); }, "still:1:0"},
        {"set mode", camerasim::kSendAppStatus, [&] { wifi->WiFiSetCameraMode(1); }, nullptr},
        {"set setting", camerasim::kSetDscParm,
         [&] { wifi->WiFiSetCameraParamValule(PARAM_STILL_WB, 2); }, nullptr},
        {"start recording", camerasim::kMovieRecord, [&] { wifi->WiFiStartRec(); }, "startrec:1:0"},
        {"stop recording", camerasim::kMovieRecord, [&] { wifi->WiFiStopRec(); }, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        settle();
        // Start and stop of recording share a command number, so the packets of the previous row
        // have to be gone before this one counts its own.
        sim.clearPackets();
        recorder->clear();
        sim.queueReply(c.command, camerasim::Reply::Code(camerasim::kAckBusy));
        c.request();
        ASSERT_TRUE(sim.waitForPackets(c.command, 0, 2, kWaitMs));
        if (c.report != nullptr) {
            ASSERT_TRUE(recorder->waitFor(c.report)) << recorder->dump();
        }
        // A second retry path would send a third time within its delay.
        EXPECT_FALSE(sim.waitForPackets(c.command, 0, 3, kRetryWindowMs));
        const auto sent = sim.packets(c.command);
        ASSERT_EQ(sent.size(), 2u) << "the camera got the command exactly twice";
        EXPECT_EQ(sent[0].bytes, sent[1].bytes) << "the saved arguments";
    }
}

TEST_F(WiFiInterfaceTest, RefusalInsideTheCallIsRetriedOnlyByThePostingCode) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    ASSERT_TRUE(recorder->waitFor("status"));
    settle();
    sim.clearPackets();
    // The session is still busy with the status request when the capture is posted.
    sim.queueReply(camerasim::kGetDscStatus, camerasim::Reply::Delayed(15));
    wifi->WiFiGetCameraStatus();
    wifi->WiFiStillCapture();
    ASSERT_TRUE(recorder->waitFor("still:1:0")) << recorder->dump();
    EXPECT_FALSE(sim.waitForPackets(camerasim::kCapture, 0, 2, kRetryWindowMs));
    // The refused attempt never left the facade, so the camera sees one capture although the call
    // was made twice. Two packets would mean that another retry path had acted as well.
    EXPECT_EQ(sim.packets(camerasim::kCapture).size(), 1u);
}

TEST_F(WiFiInterfaceTest, RequestsPostedWhileTheSessionWaitsGoOutInOrderOnceItIsIdle) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    ASSERT_TRUE(recorder->waitFor("status"));
    settle();
    sim.clearPackets();
    // The status answer comes after both attempts of the next request (0.05 s apart here), as
    // a slow camera answers the requests of a connect while the user enters the live view.
    sim.queueReply(camerasim::kGetDscStatus, camerasim::Reply::Delayed(300));
    wifi->WiFiGetCameraStatus();
    // Makes sure that the status request is under way; otherwise the mode could go out first and
    // nothing would have to wait.
    ASSERT_TRUE(sim.waitForPackets(camerasim::kGetDscStatus, 0, 1, kWaitMs));
    wifi->WiFiSetCameraMode(1);
    wifi->WiFiSetCameraParamValule(PARAM_STILL_WB, 2);
    // The setting was asked for last, so once it has arrived an earlier mode packet must be in the
    // list too.
    ASSERT_TRUE(sim.waitForPackets(camerasim::kSetDscParm, 0, 1, kWaitMs)) << recorder->dump();
    settle();
    std::vector<uint32_t> sent;
    for (const auto& p : sim.packets()) {
        // Leaves out the status requests and keeps the two commands whose order matters.
        if (p.command == camerasim::kSendAppStatus || p.command == camerasim::kSetDscParm) {
            sent.push_back(p.command);
        }
    }
    EXPECT_EQ(sent, (std::vector<uint32_t>{camerasim::kSendAppStatus, camerasim::kSetDscParm}))
        << "each once, in the order asked";
}

TEST_F(WiFiInterfaceTest, LostHeartbeatIsReportedAndTheCameraFoundAgain) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    // The connection itself stays open; only the heartbeats stop, so the loss has to be noticed by
    // the facade's own watch.
    pumping = false;
    ASSERT_TRUE(recorder->waitFor("connect:0:0")) << recorder->dump();
    EXPECT_TRUE(recorder->waitFor("state:0:19")) << recorder->dump();
    pumping = true;
    // The second line in total, as the first one came from connectTo and the recorder was not
    // cleared.
    ASSERT_TRUE(recorder->waitFor("connect:1:430", 2)) << recorder->dump();
    EXPECT_TRUE(sim.waitForConnections(2, kWaitMs));
}

TEST_F(WiFiInterfaceTest, LiveViewDeliversFramesAndSoundUntilStopped) {
    liveviewserver::LiveViewServer lv;
    const std::string frame = testimages::asString(testimages::makeJpeg(64, 32, 200, 0, 0));
    // Answers both streams of the live view from one server: a request with "start_audio" gets
    // sound parts, any other gets pictures.
    ASSERT_TRUE(lv.start([&](int, const std::string& request) {
                      liveviewserver::MultipartWriter w(2);
                      w.response();
                      const bool audio = request.find("start_audio") != std::string::npos;
                      for (int i = 0; i < 30; ++i) {
                          w.part(audio ? "audio/g711-mlaw" : "image/jpeg",
                                 audio ? std::string(320, '\x7f') : frame);
                      }
                      liveviewserver::Reply r;
                      r.bytes = w.bytes();
                      // Small pieces with a pause between them let a part be spread over several
                      // reads, so the client has to put the frames together.
                      r.chunkBytes = 512;
                      r.pause = 2ms;
                      // Keeps the connection open after the 30 parts, so that the stream is ended
                      // by the stop in this test and not by the server.
                      r.holdOpen = true;
                      return r;
                  }).ok());
    // Has to be stored before the live view starts, since the server's port is known only once it
    // is running.
    ASSERT_TRUE(platform::UserDefaults::standard()
                    .set(camera::LiveViewSettings::kDualLensPortKey, lv.port())
                    .ok());
    connectTo("ZELMAR QX848RT", "connect:1:430");
    // The status read queued at connecting would otherwise be the last request.
    ASSERT_TRUE(recorder->waitFor("status"));
    settle();
    wifi->WiFiStartLiveview();
    ASSERT_TRUE(recorder->waitFor("startlive:1")) << recorder->dump();
    const auto deadline = Clock::now() + 3s;
    // Polls because frames are counted without a line to wait for; the deadline keeps the loop
    // finite.
    while (recorder->frames < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GE(recorder->frames.load(), 3);
    wifi->WiFiStopLiveview();
    ASSERT_TRUE(recorder->waitFor("stoplive:1"));
    // The stop joined the client's threads: whatever came, came before the report.
    const int after = recorder->frames;
    settle();
    EXPECT_EQ(recorder->frames.load(), after) << "no frame after the stop";
    // Sound is checked by its request at the server, as the recorder has no entry for audio data.
    bool askedForSound = false;
    for (const auto& r : lv.received()) {
        askedForSound = askedForSound || r.find("type=start_audio") != std::string::npos;
    }
    EXPECT_TRUE(askedForSound);
}

TEST_F(WiFiInterfaceTest, SequenceSetsReviewModeThenListsAndDownloads) {
    const std::string body = "camera file body";
    // Lists B, the newer file by TIMECODE, before A, so the expected order "oldest first" comes
    // out only if the facade sorts the list.
    files.setBody(
        "/?cmd=filelist",
        fileList("<File><NAME>DCIM\\B.JPG</NAME><FPATH>/DCIM/B.JPG</FPATH>"
                 "<SIZE>99</SIZE><TIMECODE>1380677900</TIMECODE></File>"
                 "<File><NAME>DCIM\\A.JPG</NAME><FPATH>/DCIM/A.JPG</FPATH><SIZE>" +
                 std::to_string(body.size()) + "</SIZE><TIMECODE>1380677834</TIMECODE></File>"),
        "text/xml");
    files.setBody("/DCIM/A.JPG", body);
    connectTo("ZELMAR QX848RT", "connect:1:430");
    // The file list and the pictures go to the playback delegate, which is set apart from the one
    // given at creation.
    wifi->setDelegatePb(recorder);
    settle();
    // Drops what the connect sent, so that the single mode packet counted below can only come from
    // the sequence.
    sim.clearPackets();
    files.clearRequests();

    const auto started = Clock::now();
    // The wait is in seconds and belongs to the step it follows: mode first, then 0.3 s, then the
    // list. It is not shortened by the time scale, or 30 ms would pass instead of the 300 ms
    // checked below.
    wifi->WifiAddSequenceCommandParam1Param2SuffixWait(WifiSeqCmdSetCameraMode, 2, 0, 0.3);
    wifi->WifiAddSequenceCommandParam1Param2SuffixWait(WifiSeqCmdGetFiles, 0, 0, 0.1);
    wifi->WifiStartSequenceCommand();
    ASSERT_TRUE(recorder->waitFor("files:2")) << recorder->dump();
    EXPECT_EQ(sim.packets(camerasim::kSendAppStatus).size(), 1u) << "the review mode was posted";
    EXPECT_GE(recorder->filesAt - started, 300ms) << "the list waited for the mode to settle";
    ASSERT_EQ(recorder->files.size(), 2u);
    EXPECT_EQ(recorder->files[0].get(QFFileInfoAcsPathKey).toString(), "/DCIM/A.JPG")
        << "oldest first";

    const std::string target = kScratch + "/A.JPG";
    // The returned number names this transfer in the reports, so the wait cannot end on the result
    // of another one.
    const uint64_t first = wifi->WiFiGetFileSourceInfo(target, recorder->files[0]);
    ASSERT_TRUE(recorder->waitFor("file:" + std::to_string(first) + ":completed"))
        << recorder->dump();
    EXPECT_EQ(testimages::readFile(target), body);
    EXPECT_EQ(recorder->lastTransfer.load(), first);
    EXPECT_EQ(recorder->lastReceived.load(), body.size());
    EXPECT_EQ(recorder->lastTotal.load(), body.size());

    // A failed download is reported as such and leaves no file behind.
    const std::string missing = kScratch + "/missing.JPG";
    // Keeps the size and name of the real file but points to a path for which the server has no
    // body.
    Dictionary gone = recorder->files[0];
    gone.set(QFFileInfoAcsPathKey, "/DCIM/GONE.JPG");
    const uint64_t second = wifi->WiFiGetFileSourceInfo(missing, gone);
    EXPECT_NE(second, first);
    ASSERT_TRUE(recorder->waitFor("file:" + std::to_string(second) + ":failed"))
        << recorder->dump();
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(WiFiInterfaceTest, SingleLensCameraSendsItsKeyAndFetchesScreennails) {
    // The server answers this exact request, so a list of one file shows that the user, the
    // password and the Base64 key were sent in this order.
    files.setBody("/?custom=1&usr=knxnbxa&pwd=87654321&MDEyMzQ1Njc4OUFCQ0RFRg==",
                  fileList("<File><FPATH>DCIM/100/A.JPG</FPATH><SIZE>5</SIZE>"
                           "<TIMECODE>1380677834</TIMECODE><DCFINDEX>1</DCFINDEX></File>"),
                  "text/xml");
    files.setBody("/SCN/100/A.SCN?usr=knxnbxa&pwd=87654321&MDEyMzQ1Njc4OUFCQ0RFRg==",
                  testimages::asString(testimages::makeJpeg(96, 48, 0, 0, 200)), "image/jpeg");
    connectTo("ZELMAR QX212", "connect:1:410");
    wifi->setDelegatePb(recorder);
    wifi->WiFiGetFiles();
    ASSERT_TRUE(recorder->waitFor("files:1")) << recorder->dump();
    wifi->WiFiGetScreennail(recorder->files[0]);
    ASSERT_TRUE(recorder->waitFor("screennail")) << recorder->dump();
    ASSERT_TRUE(recorder->screennail);
    // 96 is the width of the picture stored for the screennail request, which ties the decoded
    // image to that answer.
    EXPECT_EQ(recorder->screennail->width(), 96);

    // Products without it ignore the newest-file and lens requests.
    wifi->WiFiGetLastFile();
    wifi->WifiGetLensCalib();
    settle();
    // The newest-file and lens requests both contain "cmd=", which the single-lens list and
    // screennail requests do not, so one match would give an ignored call away.
    for (const auto& r : files.requests()) {
        EXPECT_EQ(r.find("cmd="), std::string::npos) << r;
    }
}

TEST_F(WiFiInterfaceTest, DualLensLensCalibrationIsReadAndBadOnesIgnored) {
    files.setBody("/?cmd=get&type=lensCalib",
                  "<CALIB><YAW>0</YAW><ROLL>0</ROLL><PITCH>0</PITCH><CENTERX>0.5</CENTERX>"
                  "<CENTERY>0.5</CENTERY><RADIUS>0.5</RADIUS></CALIB>",
                  "text/xml");
    connectTo("ZELMAR QX848RT", "connect:1:430");
    wifi->WifiGetLensCalib();
    ASSERT_TRUE(recorder->waitFor("lens")) << recorder->dump();
    // Fractions are stored over 16777215: 0.5 * 16777215 is 8388607.5, and the half is cut off.
    EXPECT_EQ(recorder->calib.Radius.nume, 8388607);
    EXPECT_EQ(recorder->calib.Radius.deno, 16777215);

    // "inf" parses as a floating-point number but is no usable angle, so the document has to be
    // dropped without a report.
    files.setBody("/?cmd=get&type=lensCalib", "<CALIB><YAW>inf</YAW></CALIB>", "text/xml");
    wifi->WifiGetLensCalib();
    settle();
    EXPECT_EQ(recorder->count("lens"), 1u);

    // A document that lacks an element is still reported, with the neutral value for it.
    files.setBody("/?cmd=get&type=lensCalib",
                  "<CALIB><YAW>0</YAW><ROLL>0</ROLL><PITCH>0</PITCH><CENTERX>0.5</CENTERX>"
                  "<CENTERY>0.5</CENTERY></CALIB>",
                  "text/xml");
    wifi->WifiGetLensCalib();
    ASSERT_TRUE(recorder->waitFor("lens", 2)) << recorder->dump();
    // With RADIUS missing, numerator and denominator are equal, which is the neutral value 1. The
    // centre read from the same document is still 0.5.
    EXPECT_EQ(recorder->calib.Radius.nume, 16777215);
    EXPECT_EQ(recorder->calib.Radius.deno, 16777215);
    EXPECT_EQ(recorder->calib.X.nume, 8388607);
}

// Three ways a camera can take the disconnect packet, with one outcome for the user: a single
// "disconnect:1", one packet sent, and no attempt to find the camera again until the user asks for
// it.
TEST_F(WiFiInterfaceTest, UsersDisconnectIsFinalWhateverTheCameraAnswers) {
    const struct {
        const char* name;
        bool reset;  // the camera resets the connection on the disconnect packet
        bool mute;   // the camera answers nothing from before the disconnect
    } kCases[] = {
        {"answered", false, false},
        {"reset on the disconnect packet", true, false},
        {"mute camera", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The old facade goes before the recorder is cleared, so that it cannot add a late line to
        // the new row.
        wifi.reset();
        recorder->clear();
        sim.setSilent(false);
        connectTo("ZELMAR QX848RT", "connect:1:430");
        // The simulator lives through all rows, so connections are compared with the number at
        // this point and not with a fixed one.
        const int connections = sim.connections();
        sim.clearPackets();
        if (c.reset) {
            // The negotiation (7) and the status read (1) came before: the disconnect is the 9th.
            sim.resetOnPacket(9);
        }
        // Muted after connecting, because the negotiation needs answers.
        sim.setSilent(c.mute);
        wifi->WiFiDisconnect();
        ASSERT_TRUE(recorder->waitFor("disconnect:1")) << recorder->dump();
        // Nothing looks for the camera again: no search within a whole search of both
        // networks, no second connection.
        const size_t queries = responder.queries().size();
        // 2000 ms covers a turn on each of the two networks, so a search that began on the other
        // one would have come back to the responder by then.
        EXPECT_FALSE(responder.waitForQueries(queries + 1, 2 * kOtherNetworkSearchMs));
        settle();
        EXPECT_EQ(sim.connections(), connections);
        EXPECT_EQ(recorder->count("disconnect:1"), 1u) << recorder->dump();
        EXPECT_EQ(recorder->count("connect:1:430"), 1u) << recorder->dump();
        EXPECT_EQ(recorder->count("connect:0:0"), 0u) << recorder->dump();
        // The disconnect travels as an app-status packet; its single element starts with the
        // 32-bit value 2048, which sets it apart from a change of mode.
        const auto sent = sim.packets(camerasim::kSendAppStatus);
        ASSERT_EQ(sent.size(), 1u) << "the camera got the disconnect once";
        ASSERT_EQ(sent[0].elements.size(), 1u);
        EXPECT_EQ(CameraSimulator::Get32(sent[0].elements[0].bytes, 0), 2048u);
    }
    // The last row left the camera mute, and the connect below needs its answers.
    sim.setSilent(false);
    // The user's next connect finds the camera again.
    recorder->clear();
    // Uses the same facade that was disconnected, so the ban on searching ends with the user's own
    // request.
    wifi->WiFiConnect();
    ASSERT_TRUE(recorder->waitFor("connect:1:430")) << recorder->dump();
}

// The first connection fails in the middle of the negotiation and the second one has to succeed,
// seen from outside as one quiet connect.
TEST_F(WiFiInterfaceTest, ConnectLostInTheFirstNegotiationEndsInOneWorkingLink) {
    // Starts from a well-formed settings reply and damages one number in it, so that the bounds
    // check on the elements is what refuses the packet.
    std::vector<uint8_t> overrun = CameraSimulator::Build(
        camerasim::kGetDscParm, camerasim::kAckSuccess, 0, CameraSimulator::DefaultSettings());
    CameraSimulator::Put32(overrun, 64 + 4, 0x00100000u);  // the first element runs past the end
    const struct {
        const char* name;
        // 0 means no reset; that row queues the damaged reply instead.
        int resetAtPacket;
        bool overrunThenClose;
    } kCases[] = {
        {"reset on the 4th packet", 4, false},
        {"reset on the 5th packet", 5, false},
        {"settings past the packet, then closed", 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        wifi.reset();
        recorder->clear();
        const int before = sim.connections();
        if (c.resetAtPacket > 0) {
            sim.resetOnPacket(c.resetAtPacket);
        } else {
            sim.queueReply(camerasim::kGetDscParm, camerasim::Reply::RawThenClose(overrun));
        }
        connectTo("ZELMAR QX848RT", "connect:1:430");
        EXPECT_EQ(recorder->count("connect:1:430"), 1u) << recorder->dump();
        EXPECT_EQ(recorder->count("connect:0:0"), 0u) << "a failed connect searches quietly";
        // One connection that failed and one that holds. A third would mean that two retries had
        // run side by side.
        EXPECT_EQ(sim.connections(), before + 2);
        sim.clearPackets();
        // A report of success is not enough: the capture shows that the remaining link still
        // carries commands and answers.
        wifi->WiFiStillCapture();
        ASSERT_TRUE(recorder->waitFor("still:1:0")) << recorder->dump();
    }
}

TEST_F(WiFiInterfaceTest, UnansweredConnectIsBoundedAndSearchedAgain) {
    auto& d = platform::UserDefaults::standard();
    ASSERT_TRUE(d.set(WiFiLinkSettings::kConnectAnswerWaitKey, 3000).ok());  // 300 ms here
    // The camera still accepts the connection but answers nothing, so only the facade's own time
    // limit can end the attempt.
    sim.setSilent(true);
    // Done by hand and not through connectTo, which would wait for a success that cannot come
    // while the camera is silent.
    responder.setReplies({DiscoveryResponder::Reply("ZELMAR QX848RT", "127.0.0.1", sim.port())});
    wifi = WiFiInterface::create(recorder);
    // Unlike a connection that breaks during the negotiation, an unanswered one is reported as a
    // failure before the search goes on.
    ASSERT_TRUE(recorder->waitFor("connect:0:0")) << recorder->dump();
    sim.setSilent(false);
    ASSERT_TRUE(recorder->waitFor("connect:1:430")) << recorder->dump();
    // Raised again because the setting outlasts the test, and the 300 ms limit would also apply to
    // the connects of later tests.
    ASSERT_TRUE(d.set(WiFiLinkSettings::kConnectAnswerWaitKey, 60000).ok());
    settle();
    EXPECT_EQ(recorder->count("connect:1:430"), 1u) << recorder->dump();
}

// A slow answer must not be replaced by an early failure, and a missing one must end in exactly
// one failure with code 9. In both cases the command is sent once and the request after it gets
// its own answer.
TEST_F(WiFiInterfaceTest, StillWaitingIsNotTheAnswerOfACaptureOrRecording) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    const struct {
        const char* name;
        uint32_t command;
        std::function<void()> request;
        camerasim::Reply reply;
        const char* report;
    } kCases[] = {
        {"capture answered after 1.5 s", camerasim::kCapture, [&] { wifi->WiFiStillCapture(); },
         camerasim::Reply::Delayed(static_cast<int>(1500 * kTimeScale)), "still:1:0"},
        {"capture never answered", camerasim::kCapture, [&] { wifi->WiFiStillCapture(); },
         camerasim::Reply::Silent(), "still:0:9"},
        {"recording answered after 1.5 s", camerasim::kMovieRecord, [&] { wifi->WiFiStartRec(); },
         camerasim::Reply::Delayed(static_cast<int>(1500 * kTimeScale)), "startrec:1:0"},
        {"recording never answered", camerasim::kMovieRecord, [&] { wifi->WiFiStartRec(); },
         camerasim::Reply::Silent(), "startrec:0:9"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        settle();
        recorder->clear();
        sim.clearPackets();
        sim.queueReply(c.command, c.reply);
        c.request();
        ASSERT_TRUE(recorder->waitFor(c.report)) << recorder->dump();
        // The next command's answer is its own.
        wifi->WiFiGetCameraMode();
        ASSERT_TRUE(recorder->waitFor("mode:1")) << recorder->dump();
        settle();
        // Counts capture and recording results whatever their code, so a second report shows up
        // even if it differs from the expected line.
        size_t results = 0;
        for (const auto& line : recorder->lines()) {
            results += line.rfind("still:", 0) == 0 || line.rfind("startrec:", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(results, 1u) << recorder->dump();
        // Waiting for a late answer must not turn into sending the command again.
        EXPECT_EQ(sim.packets(c.command).size(), 1u);
    }
}

TEST_F(WiFiInterfaceTest, RecordingInFlightWhenTheCameraLeavesGetsOneFailure) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    recorder->clear();
    // Leaves the recording unanswered, so that it is still open when the camera signs off.
    sim.queueReply(camerasim::kMovieRecord, camerasim::Reply::Silent());
    wifi->WiFiStartRec();
    // Without this wait the camera could leave before the command was sent, and no request would
    // be in flight.
    ASSERT_TRUE(sim.waitForPackets(camerasim::kMovieRecord, 0, 1, kWaitMs));
    ASSERT_TRUE(sim.pushLeaving());
    ASSERT_TRUE(recorder->waitFor("state:0:45")) << recorder->dump();
    // One line is enough here because the recorder was cleared after the first connect.
    ASSERT_TRUE(recorder->waitFor("connect:1:430")) << "found again: " << recorder->dump();
    settle();
    EXPECT_EQ(recorder->count("startrec:0:9"), 1u) << recorder->dump();
    // The count above covers the expected failure; this one covers all results of the start, so a
    // late success or another code would be noticed too.
    size_t results = 0;
    for (const auto& line : recorder->lines()) {
        results += line.rfind("startrec:", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(results, 1u) << recorder->dump();
}

TEST_F(WiFiInterfaceTest, EveryTransferRestartsTheHeartbeat) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    wifi->setDelegatePb(recorder);
    // The server has no body for this path, so each transfer below fails. The heartbeat has to
    // come back after a failure just as after a success.
    Dictionary info;
    info.set(QFFileInfoPathKey, "/DCIM/X.JPG");
    info.set(QFFileInfoAcsPathKey, "/DCIM/X.JPG");
    info.set(QFFileInfoIndexKey, 3);
    wifi->WiFiGetScreennail(info);
    // Waits for each transfer to end before the next begins, so they do not overlap.
    ASSERT_TRUE(recorder->waitFor("screennail:none")) << recorder->dump();
    wifi->WiFiGetFileSourceInfo(kScratch + "/X.JPG", info);
    ASSERT_TRUE(recorder->waitFor("file:failed")) << recorder->dump();
    wifi->WiFiGetThumbnailSizeUserInfo(info, {64, 64}, Dictionary{{"tag", "first"}});
    ASSERT_TRUE(recorder->waitFor("thumb:0:first")) << recorder->dump();
    // Cancelled thumbnails end without a report and leave the heartbeat alone.
    wifi->WiFiCancelThumbnail(true);
    wifi->WiFiGetThumbnailSizeUserInfo(info, {64, 64}, Dictionary{{"tag", "skipped"}});
    settle();
    wifi->WiFiCancelThumbnail(false);
    EXPECT_EQ(recorder->count("thumb:0:skipped"), 0u);
    // A running heartbeat notices the silent camera.
    pumping = false;
    EXPECT_TRUE(recorder->waitFor("connect:0:0")) << recorder->dump();
}

TEST_F(WiFiInterfaceTest, SecretsNeverReachTheLog) {
    // Log lines can come from several threads at once, so the collected text has its own lock.
    std::mutex logMutex;
    std::string log;
    // Installed before the facade exists, so that the connect and its requests are captured from
    // the first line.
    platform::Log::setSinkForTesting([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(logMutex);
        log.append(line).append("\n");
    });
    // Hands the facade a second secret, the one in the camera's profile, next to the password used
    // in file requests.
    sim.setProfile("ZSSNET", "wifisecret", 180);
    files.setBody("/DCIM/100/A.JPG", "x");
    connectTo("ZELMAR QX212", "connect:1:410");
    wifi->WiFiGetProfile();
    ASSERT_TRUE(recorder->waitFor("profile:ZSSNET")) << recorder->dump();
    Dictionary info;
    // A path the server does not have, because error messages are where a full request with its
    // password would most easily be written out.
    info.set(QFFileInfoAcsPathKey, "/DCIM/100/MISSING.JPG");
    wifi->WiFiGetFileSourceInfo(kScratch + "/missing.JPG", info);
    ASSERT_TRUE(recorder->waitFor("file:failed"));
    // Ends the facade before the sink is taken away: the sink refers to the local log and mutex,
    // and no thread may still be writing to them.
    wifi.reset();
    platform::Log::setSinkForTesting({});
    std::lock_guard<std::mutex> lock(logMutex);
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    EXPECT_EQ(log.find("wifisecret"), std::string::npos) << log;
}

TEST_F(WiFiInterfaceTest, SequenceEndsAtAnUnknownCommandAndKeepsItsWait) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    settle();
    sim.clearPackets();
    wifi->WifiAddSequenceCommandParam1Param2SuffixWait(WifiSeqCmdStillCapture, 0, 0, 0.1);
    // 5 is an id the sequence does not know. It ends the run, but its 0.3 s are kept for the start
    // of the next one and the capture behind it stays queued.
    wifi->WifiAddSequenceCommandParam1Param2SuffixWait(5, 0, 0, 0.3);
    wifi->WifiAddSequenceCommandParam1Param2SuffixWait(WifiSeqCmdStillCapture, 0, 0, 0.1);
    wifi->WifiStartSequenceCommand();
    ASSERT_TRUE(recorder->waitFor("still:1:0")) << recorder->dump();
    // The run goes on from the capture's own step on the queue: once that is done, a status
    // read sent after it shows that no second capture went out before.
    settle();
    roundTrip();
    EXPECT_EQ(sim.packets(camerasim::kCapture).size(), 1u) << "the run ended at the unknown id";

    const auto started = Clock::now();
    wifi->WifiStartSequenceCommand();
    // Packets were not cleared in between, so 2 is the first run's capture and this one.
    ASSERT_TRUE(sim.waitForPackets(camerasim::kCapture, 0, 2, kWaitMs));
    EXPECT_GE(Clock::now() - started, 300ms) << "the unknown id's wait was slept first";

    // An empty run sends nothing.
    wifi->WifiStartSequenceCommand();
    settle();
    roundTrip();
    EXPECT_EQ(sim.packets(camerasim::kCapture).size(), 2u);
}

TEST_F(WiFiInterfaceTest, BusyConnectAnswersAreRetriedOnlyUpToTheirBound) {
    const struct {
        const char* product;
        const char* connected;
        int bound;
    } kCases[] = {
        {"ZELMAR QX848RT", "connect:1:430", WiFiInterface::kDualLensConnectRetries},
        {"ZELMAR QX212 4K", "connect:1:420", WiFiInterface::kSingleLensConnectRetries},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.product);
        wifi.reset();
        recorder->clear();
        connectTo(c.product, c.connected);
        // Busy answers faster than the retries run: the bound is reached before any succeeds,
        // and only the answer past it is reported.
        for (int i = 0; i <= c.bound; ++i) {
            // Calls the callback directly, as if the session had answered, because the simulated
            // camera would not answer fast enough to outrun the retries.
            zubwifi_connect_commonresult_callback(WIFI_RESULT_BUSY, nullptr, 1);
        }
        ASSERT_TRUE(recorder->waitFor("connect:0:0")) << recorder->dump();
        // The retries made meanwhile each connect on a fresh session.
        EXPECT_TRUE(recorder->waitFor(c.connected, 2)) << recorder->dump();
        settle();
        EXPECT_EQ(recorder->count("connect:0:0"), 1u) << recorder->dump();
    }
}

// A movie of this product has no ready screennail: the facade asks for the file's information,
// seeks to frame 0, reads one picture from the video port and stops the playback. When no picture
// comes, it stops twice and reports nothing.
TEST_F(WiFiInterfaceTest, FourKMovieScreennailIsOnePlayedBackFrame) {
    const std::string frame = testimages::asString(testimages::makeJpeg(80, 40, 0, 200, 0));
    const struct {
        const char* name;
        bool answers;
        const char* report;  // none: no report at all
        size_t stops;
    } kCases[] = {
        {"frame delivered", true, "screennail", 1},
        {"attempts used up", false, nullptr, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        liveviewserver::LiveViewServer lv;
        ASSERT_TRUE(lv.start([&](int, const std::string&) {
                          liveviewserver::Reply r;
                          if (c.answers) {
                              liveviewserver::MultipartWriter w(1);
                              w.response().part("image/jpeg", frame);
                              r.bytes = w.bytes();
                          } else {
                              // An error status in place of the stream, given to every request, so
                              // that each attempt fails and the facade runs out of them.
                              r.bytes = "HTTP/1.1 500 Broken\r\n\r\n";
                          }
                          return r;
                      }).ok());
        auto& d = platform::UserDefaults::standard();
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kSingleLensVideoPortKey, lv.port()).ok());
        // Playback commands go to the file server, which records them, while the picture comes
        // from the live-view server. That way both sides of the exchange can be checked.
        ASSERT_TRUE(d.set(WiFiLinkSettings::kPlaybackPortKey, files.port()).ok());
        wifi.reset();
        recorder->clear();
        connectTo("ZELMAR QX212 4K", "connect:1:420");
        files.clearRequests();
        Dictionary info;
        info.set(QFFileInfoPathKey, "DCIM/M1.MP4");
        info.set(QFFileInfoAcsPathKey, "/DCIM/M1.MP4");
        wifi->WiFiGetScreennail(info);
        // No line can be awaited in the row that reports nothing, so the end of the queued work is
        // the signal that the attempt is over.
        settle();
        if (c.report != nullptr) {
            EXPECT_EQ(recorder->count(c.report), 1u) << recorder->dump();
            // 80 is the width of the frame sent by this row's server, so the picture is the one
            // that was played back.
            EXPECT_EQ(recorder->screennail->width(), 80);
        } else {
            EXPECT_EQ(recorder->count("screennail"), 0u) << recorder->dump();
            EXPECT_EQ(recorder->count("screennail:none"), 0u) << recorder->dump();
        }
        std::vector<std::string> expected = {"/DCIM/M1.MP4?cmd=getinfo",
                                             "/DCIM/M1.MP4?cmd=seek&frame=0"};
        // Appends as many stop requests as the row expects. The comparison covers the order as
        // well: information, seek, then the stops.
        expected.insert(expected.end(), c.stops, "/DCIM/M1.MP4?cmd=stop");
        EXPECT_EQ(files.requests(), expected);
    }
}

TEST_F(WiFiInterfaceTest, NewestFileOfTheDualLensCamera) {
    // The entry has no SIZE element and is still accepted as the newest file.
    files.setBody("/?cmd=filelist&last=1&type=basic",
                  fileList("<File><NAME>DCIM\\N.JPG</NAME><FPATH>/DCIM/N.JPG</FPATH>"
                           "<TIMECODE>1380677834</TIMECODE></File>"),
                  "text/xml");
    connectTo("ZELMAR QX848RT", "connect:1:430");
    wifi->WiFiGetLastFile();
    ASSERT_TRUE(recorder->waitFor("last:/DCIM/N.JPG")) << recorder->dump();
    // Replaces the earlier answer: a valid list without a file is reported as a null record, which
    // the recorder writes as "last:none".
    files.setBody("/?cmd=filelist&last=1&type=basic", fileList(""), "text/xml");
    wifi->WiFiGetLastFile();
    ASSERT_TRUE(recorder->waitFor("last:none")) << recorder->dump();
}

TEST_F(WiFiInterfaceTest, CancelledDownloadIsReportedOnceAsCancelledAndLeavesTheOldFile) {
    FileServer::Response slow;
    slow.body = std::string(4000, 'b');
    // 4000 bytes in pieces of 100 make 40 pieces 20 ms apart, about 0.8 s in all, which leaves
    // time to cancel in the middle.
    slow.chunkBytes = 100;
    slow.chunkDelay = 20ms;
    files.setResponse("/DCIM/SLOW.MP4", slow);
    files.setBody("/DCIM/NEXT.MP4", "next body");
    connectTo("ZELMAR QX848RT", "connect:1:430");
    Dictionary info;
    info.set(QFFileInfoPathKey, "DCIM/SLOW.MP4");
    info.set(QFFileInfoAcsPathKey, "/DCIM/SLOW.MP4");
    info.set(QFFileInfoSizeKey, 4000);
    const std::string target = kScratch + "/SLOW.MP4";
    // A file of the user's already stands at the target. The cancelled download may neither
    // replace nor remove it, so partial data must not be written over it.
    ASSERT_TRUE(testimages::writeFile(target, "the user's own file"));
    const uint64_t cancelled = wifi->WiFiGetFileSourceInfo(target, info);
    // The request has reached the server, so the cancel meets a running transfer and not one that
    // is still waiting in the queue.
    ASSERT_TRUE(files.waitForRequests(1, 3s));
    wifi->WiFiGetFileCancel();
    // A new request at once: it is not taken for the cancelled one, and lands whole.
    Dictionary next = info;
    next.set(QFFileInfoAcsPathKey, "/DCIM/NEXT.MP4");
    // The length of "next body"; it replaces the 4000 copied from the slow file.
    next.set(QFFileInfoSizeKey, 9);
    const std::string nextTarget = kScratch + "/NEXT.MP4";
    const uint64_t following = wifi->WiFiGetFileSourceInfo(nextTarget, next);
    ASSERT_TRUE(recorder->waitFor("file:" + std::to_string(following) + ":completed"))
        << recorder->dump();
    settle();
    // Asked for by number, so the outcome belongs to the first transfer even though the second was
    // requested straight after the cancel.
    EXPECT_EQ(recorder->count("file:" + std::to_string(cancelled) + ":cancelled"), 1u)
        << recorder->dump();
    EXPECT_EQ(recorder->count("file:completed"), 1u) << recorder->dump();
    EXPECT_EQ(testimages::readFile(target), "the user's own file");
    EXPECT_EQ(testimages::readFile(nextTarget), "next body");
    // A cancel with nothing in transfer reports nothing.
    wifi->WiFiGetFileCancel();
    settle();
    EXPECT_EQ(recorder->count("file:cancelled"), 1u) << recorder->dump();
}

TEST_F(WiFiInterfaceTest, DeleteGoesToTheCameraAndATooLongListIsReported) {
    connectTo("ZELMAR QX848RT", "connect:1:430");
    wifi->setDelegatePb(recorder);
    settle();
    sim.clearPackets();
    {
        // The numbers are overwritten and the vector is gone before the packet is awaited, so the
        // request must not refer to the caller's memory.
        std::vector<int32_t> indexes = {4, 9};
        wifi->WiFiDeleteFilesNum(indexes.data(), static_cast<int32_t>(indexes.size()));
        indexes.assign(2, -1);  // the facade has its own copy
    }
    ASSERT_TRUE(sim.waitForPackets(camerasim::kDelFile, 0, 1, kWaitMs));
    settle();
    EXPECT_EQ(recorder->count("delete:0"), 0u) << "the answer is not passed on";
    // 54 numbers are already too many for one request. The call ends in "delete:0", the failure
    // report that the accepted request above did not produce.
    const std::vector<int32_t> many(54, 1);
    wifi->WiFiDeleteFilesNum(many.data(), static_cast<int32_t>(many.size()));
    ASSERT_TRUE(recorder->waitFor("delete:0")) << recorder->dump();
}
