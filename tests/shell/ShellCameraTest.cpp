// The application delegate's camera glue over the real camera link, against the simulated camera
// and the file server on 127.0.0.1: command sequences read from the packets the camera got,
// settings changes, reconnects, the camera's state reports, loss, and downloads. The link's
// reports reach the delegate through the main queue the test drives; every delay is read there.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <QUrl>

#include "CameraSimulator.h"
#include "DiscoveryResponder.h"
#include "ShellTestSupport.h"
#include "camera/interface/WiFiLinkSettings.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/protocol/ProtocolSettings.h"
#include "fileserver/FileServer.h"
#include "kit/KitStrings.h"
#include "kit/ShellNotifications.h"
#include "platform/UserDefaults.h"

namespace shell::testing {
namespace {

using namespace std::chrono_literals;
using camerasim::CameraSimulator;
using camerasim::DiscoveryResponder;
using Ms = std::chrono::milliseconds;
namespace fs = std::filesystem;

// Runs the delegate with the real link and checks what reaches the simulated camera, the file
// server, the page log and the disk. The fixture puts ports and loopback addresses into the user
// defaults before connect() builds a harness, because the link has to find them there. Tests then
// set the live page's row or post notifications, drive the harness queue until a condition holds,
// and compare packets, files, warnings or delays. A background thread keeps the camera's heartbeat
// going meanwhile. Counts and lists are exact, so packets, requests and delays left from
// connecting are cleared first.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next line reads them. An existing file is truncated.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes step by 7 modulo 251, so pattern(3, 'a') is "aho" and the sequence repeats only after 251
// bytes. A dropped or repeated chunk of 100 or 200 bytes therefore changes the content, and two
// seeds give files that differ in every byte.
std::string pattern(size_t size, char seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>(seed + static_cast<char>(i * 7 % 251));
    }
    return s;
}

// Holds the servers, the harness and the heartbeat thread of one test. The servers are members, so
// they exist, with their ports known, when SetUp writes the settings.
class ShellCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratchHome();
        ASSERT_TRUE(files.running());
        auto& d = platform::UserDefaults::standard();
        ASSERT_TRUE(d.set(ProtocolSettings::kTimeScaleKey, 0.1).ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kDiscoveryQueryPortKey, responder.port()).ok());
        // The reply port has to be the same on both sides: the link reads it from the defaults and
        // the responder gets it through setReplyPort below.
        const uint16_t replyPort = DiscoveryResponder::FreeUdpPort();
        ASSERT_TRUE(d.set(ProtocolSettings::kDiscoveryReplyPortKey, replyPort).ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kDualLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kSingleLensBroadcastKey, "127.0.0.1").ok());
        responder.setReplyPort(replyPort);
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kSingleLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kDualLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(WiFiLinkSettings::kHTTPPortKey, files.port()).ok());
        // The source is static and outlives this fixture, so TearDown replaces it with an empty
        // one.
        WiFiLinkSettings::setPasswordSource([] { return std::string("87654321"); });
        // The serial is shared by the tests of one process, giving downloads-1, downloads-2 and so
        // on. Tests compare the folder's whole listing, so a folder used twice would make them
        // fail.
        folder = fs::path(scratchHome()) / ("downloads-" + std::to_string(++serial));
        fs::create_directories(folder);
        // The heartbeat needs its own thread because the test's thread is busy driving the queue
        // or blocked in a wait. Clearing pumping silences the camera but leaves the thread
        // running; stopPump ends it.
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
        // The harness goes first, while the camera still sends heartbeats and the servers still
        // exist, so no loss is reported during the shutdown.
        h.reset();
        stopPump = true;
        // The thread uses sim, and a std::thread destroyed while joinable terminates the program,
        // so it is joined before the members go. The join waits for about one 50 ms sleep at most.
        pump.join();
        WiFiLinkSettings::setPasswordSource({});
    }

    // The delegate launched with a camera of that discovery name on the Wi-Fi tab.
    void connect(const std::string& name, int64_t code, bool onWiFiTab = true) {
        // The reply is in place before the launch, so the first search can already find the
        // camera.
        responder.setReplies({DiscoveryResponder::Reply(name, "127.0.0.1", sim.port())});
        // The factory hands the delegate the real link. The new harness is complete before the
        // assignment destroys an older one, so a test that connects twice resets h itself to keep
        // two delegates from overlapping.
        h = std::make_unique<ShellHarness>(
            [](std::weak_ptr<WiFiInterfaceDelegate> d) { return WiFiInterface::create(d); });
        h->launch();
        if (onWiFiTab) {
            h->postTab(kit::kTabWiFi);
        }
        // The page learns the camera code through the main queue, so the wait has to drive that
        // queue. A failed ASSERT here only returns from connect(); the calling test goes on.
        ASSERT_TRUE(h->queue->runUntil([&] { return h->pages.live->camera == code; }))
            << "no connection to " << name;
        settle();
    }
    // Everything the link was asked so far has gone out.
    void settle() {
        // The link's queue is emptied first because its work may post reports to the main queue,
        // which runs next. This covers sending only: the camera may receive the packets later,
        // which is why some tests add a status round trip.
        h->delegate->wifi()->wifiQueue().sync([] {});
        h->queue->runReady();
    }
    // Keeps the order of arrival and leaves out the other packets, such as the status queries used
    // as round trips, so that lists can be compared exactly.
    std::vector<uint32_t> commandsSent() const {
        std::vector<uint32_t> out;
        for (const auto& p : sim.packets()) {
            if (p.command == camerasim::kSendAppStatus || p.command == camerasim::kSetDscParm) {
                out.push_back(p.command);
            }
        }
        return out;
    }
    // Waits until the sim got that many mode and setting commands.
    bool waitForCommands(size_t count) {
        // More commands than asked for also end the wait, so callers that care about extra ones
        // compare the full list afterwards. The count starts at the last clearPackets().
        return h->queue->runUntil([&] { return commandsSent().size() >= count; });
    }
    // What the camera got, for a failure's message.
    std::string received() const {
        std::string out = "the camera got:";
        for (const auto& p : sim.packets()) {
            out += " " + std::to_string(p.command);
        }
        return out;
    }

    // Describes one file as a download request does. The path appears twice, without and with its
    // leading slash: "/DCIM/F0.MP4" gives "DCIM/F0.MP4" and "/DCIM/F0.MP4". It must not be empty,
    // since substr(1) would throw.
    platform::Value record(const std::string& cameraPath, const fs::path& target, size_t size) {
        platform::Dictionary info;
        info.set("QFFileInfoPathKey", cameraPath.substr(1));
        info.set("QFFileInfoAcsPathKey", cameraPath);
        info.set("QFFileInfoSizeKey", static_cast<int64_t>(size));
        platform::Dictionary r;
        r.set("FilePathInfo", info);
        // The target travels as a file URL string, not a plain path; a URL that is not a local
        // file is refused, as the last test shows.
        r.set(
            "SaveURL",
            QUrl::fromLocalFile(QString::fromStdString(target.string())).toString().toStdString());
        return r;
    }
    // Goes through the notification centre rather than calling the downloads object, so the
    // delegate's own handling of the request is tested too.
    void requestDownload(platform::Value::Array records) {
        platform::NotificationCenter::defaultCenter().post(
            "MyWiFiDownload", nullptr, platform::Dictionary{{"DownloadData", std::move(records)}});
    }
    // Directory order is unspecified, hence the sort. It goes by character, and '(' comes before
    // '.', so "K1(1).JPG" is listed before "K1.JPG". Temporary files are listed too, so a leftover
    // breaks a comparison.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline int serial = 0;
    CameraSimulator sim;
    DiscoveryResponder responder;
    FileServer files;
    std::unique_ptr<ShellHarness> h;
    fs::path folder;
    // Both flags are atomic because the test's thread writes them while the pump thread reads
    // them.
    std::atomic<bool> pumping{true};
    std::atomic<bool> stopPump{false};
    std::thread pump;
};

TEST_F(ShellCameraTest, LiveViewSetUpPerCamera) {
    // The expected commands differ by mode: the photo row gives the mode command and one setting,
    // a movie row the mode command and two settings.
    const struct {
        const char* name;
        std::string discovery;
        int64_t code;
        LiveViewRow row;
        std::vector<uint32_t> commands;
    } kCases[] = {
        {"410 photo",
         "ZELMAR QX212",
         410,
         {0, 200, 302, 1, 3},
         {camerasim::kSendAppStatus, camerasim::kSetDscParm}},
        {"420 movie, front",
         "ZELMAR QX212 4K",
         420,
         {0, 201, 302, 3, 9},
         {camerasim::kSendAppStatus, camerasim::kSetDscParm, camerasim::kSetDscParm}},
        {"430 movie, 16:9",
         "ZELMAR QX848RT",
         430,
         {0, 201, 300, 3, 6},
         {camerasim::kSendAppStatus, camerasim::kSetDscParm, camerasim::kSetDscParm}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Connecting off the Wi-Fi tab leaves the live view set-up to the tab change below, so its
        // commands can be separated from those of the connection.
        connect(c.discovery, c.code, false);
        sim.clearPackets();  // the connection's own commands
        // The row is set before the tab is entered because the set-up takes its values from the
        // page at that moment.
        h->pages.live->row = c.row;
        h->postTab(kit::kTabWiFi);
        ASSERT_TRUE(waitForCommands(c.commands.size())) << received();
        h->delegate->wifi()->WiFiGetCameraStatus();  // a round trip: all before it went out
        ASSERT_TRUE(sim.waitForPackets(camerasim::kGetDscStatus, 0, 1, 6000)) << received();
        settle();
        EXPECT_EQ(commandsSent(), c.commands);
        // Ends this camera's delegate before the next connect() changes the discovery reply and
        // builds another.
        h.reset();
    }
}

TEST_F(ShellCameraTest, ConnectionOnTheWiFiTabEndsTheWaitAndStartsLiveView) {
    // The camera answers the search only once the tab was entered, so the wait is always seen.
    responder.setReplies({});
    h = std::make_unique<ShellHarness>(
        [](std::weak_ptr<WiFiInterfaceDelegate> d) { return WiFiInterface::create(d); });
    h->launch();
    h->postTab(kit::kTabWiFi);
    EXPECT_EQ(h->warningsShown, 1) << "entering the tab without a camera";
    // Nothing starts a new search here, so the camera is found only if the link kept searching
    // after the empty replies.
    responder.setReplies({DiscoveryResponder::Reply("ZELMAR QX848RT", "127.0.0.1", sim.port())});
    ASSERT_TRUE(h->queue->runUntil([&] { return h->pages.live->camera == 430; }));
    settle();
    EXPECT_GE(h->warningsClosed, 1) << "the connection closes the dialog";
    EXPECT_EQ(h->delegate->mask(), nullptr) << "and hides the loading mask";
    ASSERT_TRUE(sim.waitForPackets(camerasim::kSetDscParm, 0, 2, 6000)) << "live view set up";
}

TEST_F(ShellCameraTest, SettingsChangesSendOnlyWhatDiffers) {
    connect("ZELMAR QX848RT", 430, false);
    sim.clearPackets();
    // This is the baseline the later changes are measured against. Its three commands must be
    // through before the first change, or they would be counted with it.
    h->pages.live->row = {0, 201, 300, 1, 6};
    h->postTab(kit::kTabWiFi);
    ASSERT_TRUE(waitForCommands(3));
    settle();
    // Returns the commands one change caused. The status query goes out after them, so once the
    // camera has it, an empty list means that nothing was sent rather than that something is still
    // on its way. EXPECT is used because ASSERT cannot return from a lambda that has a value.
    const auto change = [&](LiveViewRow row) {
        sim.clearPackets();
        h->pages.live->row = row;
        platform::NotificationCenter::defaultCenter().post("WifiWinUpdateParam", h->pages.live);
        settle();
        h->delegate->wifi()->WiFiGetCameraStatus();  // a round trip: all before it went out
        EXPECT_TRUE(sim.waitForPackets(camerasim::kGetDscStatus, 0, 1, 6000));
        return commandsSent();
    };
    // Only the fourth number differs from the baseline, 1 to 3, so one setting goes out instead of
    // the whole set of three commands.
    EXPECT_EQ(change({0, 201, 300, 3, 6}), (std::vector<uint32_t>{camerasim::kSetDscParm}))
        << "only the format";
    EXPECT_TRUE(change({0, 201, 300, 3, 6}).empty()) << "nothing changed";

    // The same camera code again touches neither the page nor the camera's settings.
    const size_t pageCalls = h->pages.log->calls.size();
    sim.clearPackets();
    // Calls the delegate directly, as a repeated report from the link would.
    h->delegate->linkConnect(true, 430);
    settle();
    EXPECT_EQ(h->pages.log->calls.size(), pageCalls);
    EXPECT_TRUE(commandsSent().empty());
}

TEST_F(ShellCameraTest, DomeCameraAlwaysGetsViewModeAndSize) {
    connect("ZELMAR QX212 4K", 420, false);
    sim.clearPackets();
    h->pages.live->row = {0, 201, 302, 3, 9};
    h->postTab(kit::kTabWiFi);
    ASSERT_TRUE(waitForCommands(3));
    settle();
    sim.clearPackets();
    // Only the third number changes, 302 to 301, yet two settings are expected; the 430 camera in
    // the test before sends just one for a single change.
    h->pages.live->row = {0, 201, 301, 3, 9};
    platform::NotificationCenter::defaultCenter().post("WifiWinUpdateParam", h->pages.live);
    ASSERT_TRUE(waitForCommands(2));
    settle();
    EXPECT_EQ(commandsSent(),
              (std::vector<uint32_t>{camerasim::kSetDscParm, camerasim::kSetDscParm}));
}

TEST_F(ShellCameraTest, StateReportsAndTheWaitingPlaybackSwitch) {
    // The listing names the file "DCIM\N.JPG", while the page is to be told just "N.JPG".
    files.setBody("/?cmd=filelist&last=1&type=basic",
                  "<?xml version=\"1.0\"?>\n<LIST>\n<ALLFile>\n<File><NAME>DCIM\\N.JPG</NAME>"
                  "<FPATH>/DCIM/N.JPG</FPATH><TIMECODE>1380677834</TIMECODE></File>\n"
                  "</ALLFile>\n</LIST>\n",
                  "text/xml");
    connect("ZELMAR QX848RT", 430);
    // A still on the dual-lens camera completes with the newest file's name.
    h->delegate->linkState(0, 42);
    ASSERT_TRUE(h->queue->runUntil([&] { return h->pages.log->has("live.stillComplete:0:N.JPG"); }))
        << "the newest file was not asked for";

    // Playback while the camera records waits for its report, then 5 s.
    h->pages.live->recording = true;
    // The page still says it is recording, so the tab change is held back: the delegate waits and
    // the Wi-Fi page stays in front.
    h->postTab(kit::kTabPlayback);
    EXPECT_TRUE(h->delegate->waitsForCamera());
    EXPECT_EQ(h->front(), kPageWiFi);
    // The page here does not follow the camera, so the test clears its recording flag by hand
    // before sending the report.
    h->pages.live->recording = false;
    h->queue->clearDelays();
    h->delegate->linkState(0, 43);
    EXPECT_TRUE(h->pages.log->has("live.recComplete:0"));
    EXPECT_EQ(h->queue->delays(), (std::vector<Ms>{Ms(5000)}));
    // Checks both sides of the limit: at 4999 ms the old page is still in front, and one
    // millisecond later the switch happens.
    h->queue->advance(Ms(4999));
    EXPECT_EQ(h->front(), kPageWiFi);
    h->queue->advance(Ms(1));
    EXPECT_EQ(h->front(), kPageMulti);
    EXPECT_FALSE(h->delegate->waitsForCamera());

    // With a switch waiting, a still is told at once and the switch follows.
    h->postTab(kit::kTabWiFi);
    h->pages.live->recording = true;
    h->postTab(kit::kTabPlayback);
    h->pages.live->recording = false;
    h->delegate->linkState(0, 42);
    // No queue is run between the report and this check, so the still must be told within the
    // call, with "none" in place of a file name.
    EXPECT_TRUE(h->pages.log->has("live.stillComplete:0:none"));
    h->queue->advance(Ms(5000));
    EXPECT_EQ(h->front(), kPageMulti);
}

TEST_F(ShellCameraTest, LossCompletesAWaitingSwitch) {
    connect("ZELMAR QX848RT", 430);
    h->pages.live->recording = true;
    h->postTab(kit::kTabPlayback);
    ASSERT_TRUE(h->delegate->waitsForCamera());
    pumping = false;  // the camera goes silent
    // No loss is reported by hand: the link has to notice the missing heartbeats itself, and the
    // page then sees camera code 0.
    ASSERT_TRUE(h->queue->runUntil([&] { return h->pages.live->camera == 0; }, Ms(15000)));
    EXPECT_FALSE(h->delegate->waitsForCamera());
    // The report the switch was waiting for can no longer come, so the loss itself must complete
    // it; otherwise the user would stay on the Wi-Fi page.
    EXPECT_EQ(h->front(), kPageMulti);
    // The axis has a zero denominator after a loss, so code that divides by it must check first.
    EXPECT_EQ(h->delegate->opticalAxis().Yaw.deno, 0);
}

TEST_F(ShellCameraTest, DownloadsOneAtATimeHalfASecondApart) {
    // The sizes cover an ordinary file, a single byte and a body longer than 65535 bytes.
    const std::string bodies[] = {pattern(3000, 'a'), pattern(1, 'b'), pattern(70000, 'c')};
    for (int i = 0; i < 3; ++i) {
        files.setBody("/DCIM/F" + std::to_string(i) + ".MP4", bodies[i]);
    }
    connect("ZELMAR QX848RT", 430, false);
    files.clearRequests();
    h->queue->clearDelays();
    requestDownload({record("/DCIM/F0.MP4", folder / "F0.MP4", 3000),
                     record("/DCIM/F1.MP4", folder / "F1.MP4", 1),
                     record("/DCIM/F2.MP4", folder / "F2.MP4", 70000)});
    // The progress mask is up as soon as the post returns, before the queue has run.
    ASSERT_NE(h->delegate->mask(), nullptr);
    EXPECT_EQ(h->delegate->mask()->type(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const fs::path target = folder / ("F" + std::to_string(i) + ".MP4");
        // The file appearing and the transfer ending are separate events, so both are awaited
        // before the content and the counts are checked.
        ASSERT_TRUE(h->queue->runUntil([&] { return fs::exists(target); }));
        ASSERT_TRUE(
            h->queue->runUntil([&] { return !h->delegate->downloads().currentTransfer(); }));
        EXPECT_EQ(readFile(target), bodies[i]);
        // Checked before time is advanced: the next file must not be requested until the gap is
        // over.
        EXPECT_EQ(files.requests().size(), static_cast<size_t>(i + 1)) << "one at a time";
        if (i < 2) {
            EXPECT_FALSE(h->delegate->mask()->isCancellable()) << "complete: the button says OK";
            // The gap is exactly 500 ms: no transfer after 499, a running one after one more.
            h->queue->advance(Ms(499));
            EXPECT_EQ(h->delegate->downloads().currentTransfer(), 0u);
            h->queue->advance(Ms(1));
            EXPECT_NE(h->delegate->downloads().currentTransfer(), 0u);
        }
    }
    // Three files have two gaps; no further start is scheduled after the last file.
    EXPECT_EQ(h->queue->delays(), (std::vector<Ms>{Ms(500), Ms(500)}));
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"F0.MP4", "F1.MP4", "F2.MP4"}));
}

TEST_F(ShellCameraTest, ResetMidBodyWarnsAndKeepsTheOlderFile) {
    files.setBody("/DCIM/G0.MP4", pattern(500, 'g'));
    // The server breaks the connection after 3000 of 8000 bytes, so the download fails when part
    // of the body has already come.
    FileServer::Response broken;
    broken.body = pattern(8000, 'h');
    broken.fault = FileServer::Fault::Reset;
    broken.faultAfterBytes = 3000;
    files.setResponse("/DCIM/G1.MP4", broken);
    files.setBody("/DCIM/G2.MP4", pattern(10, 'i'));
    // The record for G1 carries no KeepExisting, so a complete download would replace this file.
    // It must survive because the download fails.
    writeFile(folder / "G1.MP4", "the user's older file");
    connect("ZELMAR QX848RT", 430, false);
    files.clearRequests();
    requestDownload({record("/DCIM/G0.MP4", folder / "G0.MP4", 500),
                     record("/DCIM/G1.MP4", folder / "G1.MP4", 8000),
                     record("/DCIM/G2.MP4", folder / "G2.MP4", 10)});
    ASSERT_TRUE(h->queue->runUntil([&] {
        return fs::exists(folder / "G0.MP4") && !h->delegate->downloads().currentTransfer();
    }));
    h->queue->advance(Ms(500));
    ASSERT_TRUE(h->queue->runUntil([&] { return !h->warnings.empty(); }));
    EXPECT_EQ(h->warnings[0].message, kit::KitStrings::localized("STR_Save_Failed"));
    EXPECT_EQ(h->delegate->mask(), nullptr);
    EXPECT_EQ(readFile(folder / "G1.MP4"), "the user's older file");
    // Well beyond the 500 ms gap, so a third download would have started by now if the run had
    // gone on.
    h->queue->advance(Ms(2000));
    EXPECT_EQ(files.requests().size(), 2u) << "the rest is not fetched";
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"G0.MP4", "G1.MP4"})) << "no partial file";
}

// The user saves a file of their own under a name picked as free, before its download starts
// or while its body comes: that file is kept, the download takes the next free name, and the
// run goes on.
TEST_F(ShellCameraTest, AFileThatAppearsAtAFreeTargetIsKeptAndTheDownloadTakesTheNextName) {
    files.setBody("/DCIM/K0.JPG", pattern(700, 'k'));
    files.setBody("/DCIM/K2.JPG", pattern(300, 'm'));
    // Nine chunks with 150 ms between them stretch the body over more than a second, enough to
    // write the user's file while it is still coming.
    FileServer::Response slow;
    slow.body = pattern(900, 'l');
    slow.chunkBytes = 100;
    slow.chunkDelay = Ms(150);
    files.setResponse("/DCIM/K1.JPG", slow);
    connect("ZELMAR QX848RT", 430, false);
    const fs::path base = folder;
    // Written in the gap, the user's file costs no extra request: K0, K1 and K2 make 3. Written
    // during the body, K1 is fetched a second time under its new name, which makes 4.
    const struct {
        const char* name;
        bool duringBody;
        size_t requests;
    } kCases[] = {{"before its download", false, 3}, {"while its body comes", true, 4}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The member itself is moved to the case's own folder because folderNames() lists whatever
        // it points at.
        folder = base / (c.duringBody ? "during" : "before");
        fs::create_directories(folder);
        files.clearRequests();
        platform::Value::Array records{record("/DCIM/K0.JPG", folder / "K0.JPG", 700),
                                       record("/DCIM/K1.JPG", folder / "K1(1).JPG", 900),
                                       record("/DCIM/K2.JPG", folder / "K2.JPG", 300)};
        // The dictionary is copied, extended and put back, since the record made by record() has
        // no KeepExisting.
        for (platform::Value& r : records) {
            platform::Dictionary d = *r.dictionary();
            d.set("KeepExisting", true);  // the names were picked as free
            r = d;
        }
        requestDownload(records);
        ASSERT_TRUE(h->queue->runUntil([&] {
            return fs::exists(folder / "K0.JPG") && !h->delegate->downloads().currentTransfer();
        }));
        // Passes the gap so that K1 starts, then waits until its request has reached the server;
        // only then does the write below fall into its body.
        if (c.duringBody) {
            h->queue->advance(Ms(500));
            ASSERT_TRUE(h->queue->runUntil([&] { return files.requests().size() == 2; }));
        }
        writeFile(folder / "K1(1).JPG", "the user's own");
        // The loop begins with the first request not yet made: 2 and 3 when the file came before
        // the download, 3 and 4 when request 2 is already running and will be repeated.
        for (size_t i = c.duringBody ? 3 : 2; i <= c.requests; ++i) {
            SCOPED_TRACE(i);
            // The transfer before has ended and the next start waits for its gap.
            ASSERT_TRUE(
                h->queue->runUntil([&] { return !h->delegate->downloads().currentTransfer(); }));
            h->queue->advance(Ms(500));
            ASSERT_TRUE(h->queue->runUntil([&] {
                return files.requests().size() == i && !h->delegate->downloads().currentTransfer();
            }));
        }
        // The streamed message is evaluated only if the check fails, so warnings[0] is not read
        // when the list is empty.
        EXPECT_TRUE(h->warnings.empty()) << h->warnings[0].message.toStdString();
        EXPECT_EQ(files.requests().size(), c.requests);
        EXPECT_EQ(readFile(folder / "K1(1).JPG"), "the user's own");
        // The number is not counted on from "K1(1)": naming starts again at the camera's own name,
        // and K1.JPG is free.
        EXPECT_EQ(readFile(folder / "K1.JPG"), pattern(900, 'l'));
        EXPECT_EQ(readFile(folder / "K2.JPG"), pattern(300, 'm'));
        EXPECT_EQ(folderNames(),
                  (std::vector<std::string>{"K0.JPG", "K1(1).JPG", "K1.JPG", "K2.JPG"}))
            << "no temporary file left";
    }
}

TEST_F(ShellCameraTest, OverlappingRequestsNeverShareATargetNorReplaceAFreeName) {
    files.setBody("/DCIM/P0.JPG", pattern(800, 'p'));
    files.setBody("/DCIM/P1.JPG", pattern(1200, 'q'));
    writeFile(folder / "P1.JPG", "the user's own");
    writeFile(folder / "U.JPG", "the user's older file");
    connect("ZELMAR QX848RT", 430, false);
    files.clearRequests();
    // Marks a record as having a name picked as free, so a file found there is to be kept.
    const auto keep = [](platform::Value r) {
        platform::Dictionary d = *r.dictionary();
        d.set("KeepExisting", true);
        return platform::Value(d);
    };
    // Both senders picked free names against the disk only; the second request comes while the
    // first runs, and a name taken by the first is numbered again from the camera's name. The
    // target chosen in a save panel replaces the user's file, as the user confirmed.
    requestDownload({keep(record("/DCIM/P0.JPG", folder / "P0.JPG", 800)),
                     keep(record("/DCIM/P1.JPG", folder / "P1(1).JPG", 1200))});
    // P0.JPG belongs to the first request, so this one becomes P0(1).JPG. For P1, the plain name
    // is the user's and P1(1).JPG is taken, so it becomes P1(2).JPG. U.JPG has no KeepExisting and
    // is replaced.
    requestDownload({keep(record("/DCIM/P0.JPG", folder / "P0.JPG", 800)),
                     keep(record("/DCIM/P1.JPG", folder / "P1(1).JPG", 1200)),
                     record("/DCIM/P0.JPG", folder / "U.JPG", 800)});
    // Two files of the first request and three of the second make five transfers in one sequence,
    // with the request count rising by one each time.
    for (size_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(h->queue->runUntil([&] {
            return files.requests().size() == i && !h->delegate->downloads().currentTransfer();
        }));
        h->queue->advance(Ms(500));
    }
    EXPECT_TRUE(h->warnings.empty());
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"P0(1).JPG", "P0.JPG", "P1(1).JPG",
                                                       "P1(2).JPG", "P1.JPG", "U.JPG"}));
    EXPECT_EQ(readFile(folder / "P0.JPG"), pattern(800, 'p'));
    EXPECT_EQ(readFile(folder / "P0(1).JPG"), pattern(800, 'p'));
    EXPECT_EQ(readFile(folder / "U.JPG"), pattern(800, 'p'));
    EXPECT_EQ(readFile(folder / "P1.JPG"), "the user's own");
    EXPECT_EQ(readFile(folder / "P1(1).JPG"), pattern(1200, 'q'));
    EXPECT_EQ(readFile(folder / "P1(2).JPG"), pattern(1200, 'q'));
}

TEST_F(ShellCameraTest, CancelThenANewRequestAndStopWhileOverwriting) {
    // 6000 bytes in chunks of 200 with 20 ms between them take about 0.6 s, so a cancel sent once
    // the request has arrived falls into the body.
    FileServer::Response slow;
    slow.body = pattern(6000, 's');
    slow.chunkBytes = 200;
    slow.chunkDelay = 20ms;
    files.setResponse("/DCIM/SLOW.MP4", slow);
    files.setBody("/DCIM/NEXT.MP4", pattern(900, 'n'));
    writeFile(folder / "SLOW.MP4", "kept");
    connect("ZELMAR QX848RT", 430, false);

    // Stop on the panel while the file is being overwritten: the old one stays.
    files.clearRequests();
    requestDownload({record("/DCIM/SLOW.MP4", folder / "SLOW.MP4", 6000)});
    ASSERT_TRUE(files.waitForRequests(1, 5s));
    ASSERT_NE(h->delegate->mask(), nullptr);
    h->delegate->mask()->onBtnCancel();
    h->queue->runReady();
    EXPECT_EQ(h->delegate->mask(), nullptr);
    EXPECT_EQ(readFile(folder / "SLOW.MP4"), "kept");

    // A cancel followed at once by a new request: the new file lands whole.
    requestDownload({record("/DCIM/SLOW.MP4", folder / "SLOW.MP4", 6000)});
    ASSERT_TRUE(files.waitForRequests(2, 5s));
    // The queue is not run between the cancel and the new request, so late reports of the
    // cancelled transfer can arrive while the new one is active. They must not end it or take down
    // its mask.
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyWiFiDownloadCancel);
    requestDownload({record("/DCIM/NEXT.MP4", folder / "NEXT.MP4", 900)});
    ASSERT_TRUE(h->queue->runUntil([&] {
        return fs::exists(folder / "NEXT.MP4") && !h->delegate->downloads().currentTransfer();
    }));
    // Lets remaining reports through before the checks, so a late one from the cancelled transfer
    // would still show up as a warning or a changed file.
    settle();
    EXPECT_EQ(readFile(folder / "NEXT.MP4"), pattern(900, 'n'));
    EXPECT_EQ(readFile(folder / "SLOW.MP4"), "kept");
    EXPECT_TRUE(h->warnings.empty());
    ASSERT_NE(h->delegate->mask(), nullptr);
    EXPECT_FALSE(h->delegate->mask()->isCancellable()) << "the new file completed";

    // A target that is no local file is refused.
    platform::Dictionary r = *record("/DCIM/NEXT.MP4", folder / "X.MP4", 900).dictionary();
    // Replaces the valid file URL from record(), leaving the target as the only thing wrong with
    // the request.
    r.set("SaveURL", "http://127.0.0.1/X.MP4");
    requestDownload({r});
    // The refusal comes within the post: exactly one warning, without the queue being run.
    ASSERT_EQ(h->warnings.size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "X.MP4"));
}

}  // namespace
}  // namespace shell::testing
