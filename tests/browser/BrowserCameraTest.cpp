// The grid's camera side through the real camera link: the simulated camera on the control
// connection and the file server for lists and thumbnails, on 127.0.0.1. Camera loads (mode
// commands, list, cells) and camera deletes (request order, batches, cancel, a delete the
// camera refuses), after which the grid's indexes are the camera's.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BrowserTestSupport.h"
#include "CameraSimulator.h"
#include "DiscoveryResponder.h"
#include "GridTestSupport.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFURL.h"
#include "camera/interface/WiFiInterface.h"
#include "camera/interface/WiFiLinkSettings.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/protocol/ProtocolSettings.h"
#include "fileserver/FileServer.h"
#include "kit/KitStrings.h"
#include "kit/MaskController.h"
#include "kit/ShellNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

using camerasim::CameraSimulator;
using camerasim::DiscoveryResponder;
using gridtest::waitFor;
using namespace std::chrono_literals;

namespace {

// Upper limit for waits on the link and on packets; a wait ends as soon as its condition holds, so
// only a failure takes this long.
constexpr int kWaitMs = 8000;

// The connect result, waited for.
class Link : public WiFiInterfaceDelegate {
public:
    // Only a successful connect stores its code. A failed one merely wakes the waiter, whose
    // condition stays false, so the failure shows up as a timeout in waitConnected().
    void myWiFiResultWiFiConnectCamera(WiFiInterface*, bool ok, int64_t code) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ok) {
            code_ = code;
        }
        changed_.notify_all();
    }
    // A null status is not counted, so statuses_ above zero means that status data really came
    // back.
    void myWiFiResultWiFiStatus(WiFiInterface*, const _CameraStatus_t* status) override {
        std::lock_guard<std::mutex> lock(mutex_);
        statuses_ += status != nullptr ? 1 : 0;
        changed_.notify_all();
    }
    // Connected, and the status read that follows a connect has come back, so that later
    // requests find the link idle.
    bool waitConnected(int64_t code) {
        // The condition is checked under the mutex before the first sleep, so a result that
        // arrived earlier is not missed.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                 [&] { return code_ == code && statuses_ > 0; });
    }

private:
    // Guards code_ and statuses_, which the link's callbacks write and the waiting test reads.
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t code_ = 0;
    int statuses_ = 0;
};

struct CameraFile {
    int64_t index;
    std::string path;  // as the camera names it, "/DCIM/100/A.JPG"
};

// Indexes start at 1 and match the number in the name: numbered(3) gives F1.JPG to F3.JPG with
// indexes 1 to 3.
std::vector<CameraFile> numbered(int count) {
    std::vector<CameraFile> files;
    for (int i = 1; i <= count; ++i) {
        files.push_back({i, "/DCIM/100/F" + std::to_string(i) + ".JPG"});
    }
    return files;
}

// The list in the camera's format; the single-lens camera names files relative to the list.
std::string fileList(const std::vector<CameraFile>& files, int64_t device) {
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LIST>\n<ALLFile>\n";
    // Goes up by one per file, so the entries of one list have different time codes that rise in
    // list order.
    int64_t time = 1380677834;
    for (const CameraFile& f : files) {
        body += "<File>";
        // For "/DCIM/100/F1.JPG" device 410 gets only FPATH, as "DCIM/100/F1.JPG". The other
        // devices get that relative form as NAME and the full path as FPATH.
        if (device == 410) {
            body += "<FPATH>" + f.path.substr(1) + "</FPATH>";
        } else {
            body += "<NAME>" + f.path.substr(1) + "</NAME><FPATH>" + f.path + "</FPATH>";
        }
        body += "<SIZE>10</SIZE><TIMECODE>" + std::to_string(time++) + "</TIMECODE><DCFINDEX>" +
                std::to_string(f.index) + "</DCFINDEX></File>\n";
    }
    return body + "</ALLFile>\n</LIST>\n";
}

// Reads the file indexes out of a delete request: 32-bit words from the first element, up to the
// end mark 0xFFFFFFFF or the end of the bytes. A packet without elements gives an empty list.
std::vector<int32_t> deleteIndexes(const camerasim::Packet& p) {
    std::vector<int32_t> out;
    if (p.elements.empty()) {
        return out;
    }
    const auto& bytes = p.elements[0].bytes;
    // Testing at + 4 keeps Get32 inside the bytes; a tail shorter than one word is ignored.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        const uint32_t v = CameraSimulator::Get32(bytes, at);
        if (v == 0xFFFFFFFFu) {
            break;
        }
        out.push_back(static_cast<int32_t>(v));
    }
    return out;
}

// Connects a real WiFiInterface to a simulated camera and lets a real grid load and delete through
// it. A test calls connect() first, then load(), and then acts on the grid. SetUp() and TearDown()
// can also be called by hand to change the camera in the middle of a test, provided they stay
// paired.
class BrowserCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.running());
        auto& d = platform::UserDefaults::standard();
        ASSERT_TRUE(d.set(ProtocolSettings::kTimeScaleKey, 0.1).ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kDiscoveryQueryPortKey, responder.port()).ok());
        // The reply port is picked at run time, so the link's settings and the responder must both
        // be given the same number, or the discovery answer would go to a port nobody listens on.
        const uint16_t replyPort = DiscoveryResponder::FreeUdpPort();
        ASSERT_TRUE(d.set(ProtocolSettings::kDiscoveryReplyPortKey, replyPort).ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kDualLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kSingleLensBroadcastKey, "127.0.0.1").ok());
        responder.setReplyPort(replyPort);
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kSingleLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kDualLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(WiFiLinkSettings::kHTTPPortKey, files.port()).ok());
        WiFiLinkSettings::setPasswordSource([] { return std::string("87654321"); });
        // Sends the camera's heartbeat every 50 ms until stop is set. The thread uses the
        // fixture's members, and assigning a new thread over a running one would end the program,
        // so TearDown() has to join it before another SetUp() or the fixture's end.
        heartbeat = std::thread([this] {
            while (!stop) {
                sim.sendHeartbeat();
                std::this_thread::sleep_for(50ms);
            }
        });
        // Short pauses between delete steps keep the tests with several requests quick.
        host.grid->setDeletePauseForTesting(5ms, 5ms);
    }
    void TearDown() override {
        host.grid->startLoadContentsFromWifi(nullptr, 0);  // lets go of the link
        wifi.reset();
        // Set before the join, since the heartbeat loop ends only when it sees this flag.
        stop = true;
        heartbeat.join();
        WiFiLinkSettings::setPasswordSource({});
    }

    // The advertised name selects the camera model, and waitConnected() then expects the link to
    // report the matching device number. The reply has to be in place before the interface is
    // created, so that discovery can find the simulator's port.
    void connect(int64_t device) {
        const char* name = device == 410   ? "ZELMAR QX212"
                           : device == 420 ? "ZELMAR QX212 4K"
                                           : "ZELMAR QX848RT";
        responder.setReplies({DiscoveryResponder::Reply(name, "127.0.0.1", sim.port())});
        wifi = WiFiInterface::create(link);
        ASSERT_TRUE(link->waitConnected(device));
        // An empty sync comes back after the work queued ahead of it, so the test does not start
        // in the middle of the connect's own work.
        wifi->wifiQueue().sync([] {});
    }
    // A camera load of that list; waits for its cells.
    void load(const std::vector<CameraFile>& list, int64_t device) {
        files.setBody("/", fileList(list, device), "text/xml");
        // Remembered before the load starts, so that a count posted by an earlier load cannot end
        // the wait below.
        const size_t counts = host.recorder.counts.size();
        host.grid->clearCells();  // as the browser does before a camera load
        host.grid->startLoadContentsFromWifi(wifi, device);
        ASSERT_TRUE(waitFor([&] {
            // Both parts are needed: after clearCells() an empty list would match the cell count
            // at once, before the camera had answered.
            return host.recorder.counts.size() > counts && host.grid->cells().size() == list.size();
        }));
        host.settle();
    }
    // Index to file name for the cells shown. It dereferences filePathInfo(), which cells of local
    // files do not have, so it may only be called while the grid shows a camera's list.
    std::map<int64_t, std::string> gridMap() const {
        std::map<int64_t, std::string> out;
        for (const MyImageItem* cell : host.grid->cells()) {
            const auto& info = *cell->info()->filePathInfo();
            out[info.get(QFFileInfoIndexKey).toInt()] =
                QFURL::lastPathComponent(info.get(QFFileInfoPathKey).toString());
        }
        return out;
    }
    // The same form as gridMap(), built from the test's own list, so that the two can be compared
    // directly.
    static std::map<int64_t, std::string> cameraMap(const std::vector<CameraFile>& list) {
        std::map<int64_t, std::string> out;
        for (const CameraFile& f : list) {
            out[f.index] = QFURL::lastPathComponent(f.path);
        }
        return out;
    }
    // Selects in grid order, not in the order of the argument. The first match goes through
    // selectedItem() and later ones are added to it; an index the grid does not hold is skipped
    // without an error.
    void selectIndexes(const std::vector<int64_t>& indexes) {
        bool first = true;
        for (MyImageItem* cell : host.grid->cells()) {
            const int64_t index = cell->info()->filePathInfo()->get(QFFileInfoIndexKey).toInt();
            if (std::find(indexes.begin(), indexes.end(), index) == indexes.end()) {
                continue;
            }
            if (first) {
                host.grid->selectedItem(cell);
                first = false;
            } else {
                host.grid->addSelectedItem(cell);
            }
        }
    }
    // The viewer's delete of the current file, or the selection's, until the grid is idle.
    void deleteFiles(bool current, int64_t device) {
        if (current) {
            host.grid->deleteCurrentFile(nullptr);
        } else {
            host.grid->deleteSelectedFiles(nullptr, device);
        }
        host.settle();
    }
    // For deletes that end with a new list from the camera: the grid stays busy until that list
    // has come back, so events must be run until it is idle.
    bool waitDeleted() {
        return waitFor([&] { return !host.grid->isDeleteBusy(); });
    }

    // The simulator and the servers are declared before the link and the grid's host, so they are
    // destroyed after them and are still there while those shut down.
    CameraSimulator sim;
    DiscoveryResponder responder;
    FileServer files;
    std::shared_ptr<Link> link = std::make_shared<Link>();
    std::shared_ptr<WiFiInterface> wifi;
    gridtest::Host host;
    // Atomic because the heartbeat thread reads it while the test thread writes it.
    std::atomic<bool> stop{false};
    std::thread heartbeat;
    // The list served after the latest delete step; the delete test's hook writes it and the grid
    // is compared with it.
    std::vector<CameraFile> cameraAfter;
};

}  // namespace

// One camera load: the device to connect, the file type given to setExpect(), and the mode code
// that must then appear on the wire.
struct ModeCase {
    int64_t device;
    int64_t type;
    uint32_t wire;  // modes 4, 5 and 2 are the wire codes 9216, 17408 and 1280
};

class BrowserCameraModeTest : public BrowserCameraTest,
                              public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BrowserCameraModeTest, CameraLoadSetsTheModeThenFillsTheGrid) {
    const ModeCase c = GetParam();
    connect(c.device);
    // Forgets what was sent while connecting, so that the packets found later belong to the load.
    sim.clearPackets();
    host.grid->setExpect(c.type, 0);
    load(numbered(3), c.device);
    // Mode changes only (the word at 44 is 3); a connection's own status says 1. A mode
    // request refused while the link was busy goes out again later, after the list.
    std::vector<camerasim::Packet> modes;
    // Each poll rebuilds the list from scratch, since packets() returns the earlier ones again and
    // they would otherwise be counted twice.
    ASSERT_TRUE(waitFor([&] {
        modes.clear();
        for (const auto& p : sim.packets(camerasim::kSendAppStatus)) {
            // A packet may have no elements, so that is tested before the first one is read.
            if (!p.elements.empty() && CameraSimulator::Get32(p.elements[0].bytes, 44) == 3) {
                modes.push_back(p);
            }
        }
        return !modes.empty();
    }));
    // Exactly one mode change is expected. As an ASSERT it also protects the access to modes[0]
    // below.
    ASSERT_EQ(modes.size(), 1u);
    // The camera mode travels as the wire's mode code in the first word of the status.
    EXPECT_EQ(CameraSimulator::Get32(modes[0].elements[0].bytes, 0), c.wire);
    EXPECT_EQ(gridMap(), cameraMap(numbered(3)));
    ASSERT_TRUE(waitFor([&] { return host.recorder.completions > 0; }))
        << "the last thumbnail (none from this server) completes the load";
}

// Device 420 runs twice because its code depends on the type: 9216 for type 2 and 17408 for type
// 0. Devices 410 and 430 run with type 0 and share 1280.
INSTANTIATE_TEST_SUITE_P(Cameras, BrowserCameraModeTest,
                         ::testing::Values(ModeCase{420, 2, 9216}, ModeCase{420, 0, 17408},
                                           ModeCase{410, 0, 1280}, ModeCase{430, 0, 1280}));

// Runs one delete per table row. The step hook plays the camera's part by serving a renumbered
// list after each request; then the requests, the progress and the grid's new indexes are checked.
TEST_F(BrowserCameraTest, DeletesHighestFirstAndTakeTheCamerasListAfterwards) {
    // The confirmation runs inside the delete call, so its answerer must exist before the first
    // delete.
    browsertest::DialogAnswerer answer;
    const auto selection = [](int from, int to) {
        std::vector<int64_t> out;
        for (int i = from; i <= to; ++i) {
            out.push_back(i);
        }
        return out;
    };
    // Progress is the share of the selected files handled after each step. Device 410 takes one
    // file per request, so two of five give 0.2 and 0.4. Device 420 takes up to 50, so sixty files
    // give 50/60 and then 1. For 420 the requests stay empty here and are checked by size and ends
    // instead.
    const struct {
        const char* name;
        int64_t device;
        int files;
        std::vector<int64_t> selected;
        std::vector<std::vector<int32_t>> requests;
        std::vector<double> progress;
        int cancelAfter;  // requests, 0 for none
        bool refused;
    } kCases[] = {
        {"430 pair", 430, 6, {2, 4}, {{4, 2}}, {1.0}, 0, false},
        {"410 pair", 410, 6, {2, 4}, {{4}, {2}}, {0.5, 1.0}, 0, false},
        {"420 sixty", 420, 60, selection(1, 60), {}, {50.0 / 60, 1.0}, 0, false},
        {"410 cancelled", 410, 5, selection(1, 5), {{5}, {4}}, {0.2, 0.4}, 2, false},
        {"430 refused", 430, 6, {3}, {{3}}, {1.0}, 0, true},
    };
    int64_t connected = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Neighbouring rows name different devices, so as the table stands each row reconnects.
        if (c.device != connected) {
            TearDown();
            // Must be false again before SetUp() starts a new heartbeat thread, whose loop would
            // otherwise end at once.
            stop = false;
            SetUp();
            connect(c.device);
            connected = c.device;
        }
        sim.setReply(
            camerasim::kDelFile,
            camerasim::Reply::Code(c.refused ? camerasim::kAckFail : camerasim::kAckSuccess));
        const std::vector<CameraFile> before = numbered(c.files);
        load(before, c.device);
        // What the camera holds afterwards: the files not sent, renumbered by the camera; a
        // refused delete leaves everything.
        std::vector<int64_t> sent;
        size_t requestsSent = 0;
        std::vector<double> progress;
        // The hook receives the indexes and progress of each step. It changes locals of this loop
        // pass, so it must not outlive the pass.
        host.grid->setDeleteStepHookForTesting([&](const MyImageGrid::DeleteStep& step) {
            progress.push_back(step.progress);
            sent.insert(sent.end(), step.indexes.begin(), step.indexes.end());
            // The counter is raised before the comparison, so 0 never matches and means no cancel.
            // With 2 the cancel comes during the second step, and files 3, 2 and 1 of the five are
            // not requested.
            if (++requestsSent == static_cast<size_t>(c.cancelAfter)) {
                host.grid->cancelDelete();
            }
            // The camera's list is served before the refresh asks for it.
            std::vector<CameraFile> after;
            int64_t next = 1;
            for (const CameraFile& f : before) {
                // Deleting 4 and 2 out of six leaves F1, F3, F5 and F6, which get the new indexes
                // 1 to 4. After a refusal the files keep both place and index.
                if (c.refused || std::find(sent.begin(), sent.end(), f.index) == sent.end()) {
                    after.push_back({c.refused ? f.index : next++, f.path});
                }
            }
            files.setBody("/", fileList(after, c.device), "text/xml");
            cameraAfter = after;
        });
        sim.clearPackets();
        selectIndexes(c.selected);
        host.grid->deleteSelectedFiles(nullptr, c.device);
        ASSERT_TRUE(waitDeleted());
        // The requests go out on the control connection; the list comes back by HTTP.
        const size_t expected = c.device == 420 ? 2 : c.requests.size();
        ASSERT_TRUE(sim.waitForPackets(camerasim::kDelFile, 0, expected, kWaitMs));
        const auto packets = sim.packets(camerasim::kDelFile);
        std::vector<std::vector<int32_t>> requests;
        for (const auto& p : packets) {
            requests.push_back(deleteIndexes(p));
        }
        if (c.device == 420) {
            // Highest index first: the first request holds 60 down to 11, the second 10 down to 1.
            // So 60 leads the first and 1 ends the second.
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[0].size(), 50u);
            EXPECT_EQ(requests[0].front(), 60);
            EXPECT_EQ(requests[1].size(), 10u);
            EXPECT_EQ(requests[1].back(), 1);
        } else {
            EXPECT_EQ(requests, c.requests);
        }
        // The doubles are compared exactly, so the table writes them as quotients such as 50.0 /
        // 60 and not as rounded decimals.
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(gridMap(), cameraMap(cameraAfter)) << "the grid's indexes are the camera's";
        EXPECT_TRUE(host.grid->selectedCells().empty());
        // Removes the hook before the locals it refers to go out of scope.
        host.grid->setDeleteStepHookForTesting({});
    }
}

TEST_F(BrowserCameraTest, DeleteFromTheViewerRenumbersAndRefreshes) {
    browsertest::DialogAnswerer answer;
    connect(410);
    load(numbered(3), 410);
    // What the camera will list after the delete: F2 is gone and F3 has moved up to index 2. It is
    // set before the delete starts, because the grid asks for the list by itself.
    files.setBody("/", fileList({{1, "/DCIM/100/F1.JPG"}, {2, "/DCIM/100/F3.JPG"}}, 410),
                  "text/xml");
    std::vector<std::string> opened;
    // In place before the first selectedItem(), so the single expected entry also shows that
    // selecting a cell that way does not open it.
    host.grid->setSelectCellHandler([&](const auto& info) { opened.push_back(info->fileName()); });
    host.grid->selectedItem(host.grid->cells()[1]);
    sim.clearPackets();
    host.grid->deleteCurrentFile(nullptr);
    // Until the camera's list has come back, no other delete starts.
    EXPECT_TRUE(host.grid->isDeleteBusy());
    // Tries a second delete while the first is still busy. It must be dropped before its
    // confirmation, which is why just one dialog is counted.
    host.grid->selectedItem(host.grid->cells()[0]);
    host.grid->deleteSelectedFiles(nullptr, 410);
    EXPECT_EQ(answer.deleteFiles.size(), 1u) << "no second confirmation";
    host.grid->selectedItem(host.grid->cells()[1]);
    ASSERT_TRUE(waitDeleted());
    // The request goes out on the control connection, apart from the list's HTTP.
    ASSERT_TRUE(sim.waitForPackets(camerasim::kDelFile, 0, 1, kWaitMs));
    // One request in total: the attempt made while busy sent nothing.
    ASSERT_EQ(sim.packets(camerasim::kDelFile).size(), 1u);
    EXPECT_EQ(deleteIndexes(sim.packets(camerasim::kDelFile)[0]), std::vector<int32_t>{2});
    EXPECT_EQ(opened, std::vector<std::string>{"F3.JPG"}) << "the following file opens";
    EXPECT_EQ(gridMap(), (std::map<int64_t, std::string>{{1, "F1.JPG"}, {2, "F3.JPG"}}));
}

// Swaps the grid's contents between the question and the answer. A confirmed delete must then act
// neither on the freed camera cells nor on the folder's files that took their place.
TEST_F(BrowserCameraTest, AConfirmationAnsweredAfterAReloadDeletesOnlyTheFilesStillThere) {
    gridtest::ScratchFolder folder;
    folder.add("L1.JPG", 64, 32, false, 2);
    folder.add("L2.JPG", 64, 32, false, 1);
    connect(430);
    // While the confirmation is open the grid loads the folder: every camera cell is freed in
    // the dialog's own event loop, and the folder's first file becomes the current one.
    QTimer answer;
    answer.setInterval(5);
    int dialogs = 0;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == "DeleteDialog") {
                ++dialogs;
                // Stopped before the load, which runs events: otherwise this handler could find
                // the same open dialog again and count it twice.
                answer.stop();
                ASSERT_TRUE(host.load(folder));
                ASSERT_EQ(host.names(), (std::vector<std::string>{"L1.JPG", "L2.JPG"}));
                w->findChild<kit::MyButton*>("btn_OK")->click();
            }
        }
    });
    const struct {
        const char* name;
        bool current;  // the viewer's delete of the current file, else the selection's
    } kCases[] = {{"selection", false}, {"current file", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The previous pass left the folder in the grid, so the camera's list has to be loaded
        // anew.
        load(numbered(3), 430);
        selectIndexes({2, 3});
        sim.clearPackets();
        // Started before the delete, because that call does not return until its dialog is
        // answered.
        answer.start();
        deleteFiles(c.current, 430);
        EXPECT_FALSE(host.grid->isDeleteBusy());
        EXPECT_EQ(host.names(), (std::vector<std::string>{"L1.JPG", "L2.JPG"}));
        EXPECT_TRUE(std::filesystem::exists(folder.path() + "/L1.JPG"));
        EXPECT_TRUE(std::filesystem::exists(folder.path() + "/L2.JPG"));
        EXPECT_TRUE(sim.packets(camerasim::kDelFile).empty());
    }
    // One dialog per case. Without this count the checks above would also pass if no delete had
    // ever been asked for.
    EXPECT_EQ(dialogs, 2);
}

// While the confirmation is open the camera changes: another camera with files of the same
// names is loaded, or the camera is lost and another connects. The files are not found again
// by their names alone: nothing is deleted, and the user is told.
TEST_F(BrowserCameraTest, AConfirmationAnsweredUnderAnotherCameraDeletesNothing) {
    connect(430);
    const struct {
        const char* name;
        bool current;    // the viewer's delete of the current file, else the selection's
        bool reloaded;   // the grid loads the other camera's list, else only the link changes
    } kCases[] = {{"selection, reloaded", false, true},
                  {"current file, reloaded", true, true},
                  {"selection, camera lost and found", false, false},
                  {"current file, camera lost and found", true, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Loaded again for each case, so that every pass starts from fresh cells and a known
        // selection.
        load(numbered(3), 430);
        selectIndexes({2, 3});
        sim.clearPackets();
        std::vector<std::string> warnings;
        int dialogs = 0;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) {
                    continue;
                }
                // The timer keeps running after this dialog, because the warning that follows has
                // to be answered too.
                if (w->objectName() == "DeleteDialog") {
                    ++dialogs;
                    if (c.reloaded) {
                        // The new list has the same names and indexes as the old one, so only the
                        // fact of the reload can tell the two apart.
                        load(numbered(3), 430);
                    } else {
                        // Only the notifications are posted; the simulated link itself stays up.
                        // The same device number comes back, so an equal number must not count as
                        // the same camera.
                        auto& center = platform::NotificationCenter::defaultCenter();
                        center.post(kit::MSG_MyWiFiDisConnected, nullptr);
                        center.post(kit::MSG_MyWiFiConnected, nullptr,
                                    platform::Dictionary{{std::string(kit::kKeyCameraName), int64_t{430}}});
                    }
                    w->findChild<kit::MyButton*>("btn_OK")->click();
                } else if (w->objectName() == "WarningDialog") {
                    // The text is read before the click, which closes the dialog.
                    warnings.push_back(w->findChild<QLabel*>("text_message")->text().toStdString());
                    w->findChild<kit::MyButton*>("btn_OK")->click();
                }
            }
        });
        answer.start();
        deleteFiles(c.current, 430);
        // Stopped before the results are checked, since its handler writes to them.
        answer.stop();
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(host.grid->isDeleteBusy());
        EXPECT_EQ(gridMap(), cameraMap(numbered(3))) << "every file stays";
        EXPECT_TRUE(sim.packets(camerasim::kDelFile).empty());
        EXPECT_EQ(warnings,
                  std::vector<std::string>{
                      kit::KitStrings::localized("STR_Delete_Camera_Changed").toStdString()});
    }
}

TEST_F(BrowserCameraTest, ThumbnailsAreAskedForAWindowAtATime) {
    connect(430);
    FileServer::Response slow;
    // The eight bytes of the body go out one at a time with 1 ms between them, so requests last
    // long enough to overlap and be counted.
    slow.status = 404;
    slow.body = "not here";
    slow.chunkBytes = 1;
    slow.chunkDelay = 1ms;
    const std::vector<CameraFile> list = numbered(60);
    for (const CameraFile& f : list) {
        files.setResponse(f.path, slow);
    }
    files.setBody("/", fileList(list, 430), "text/xml");
    // Does the steps of load() by hand, because that helper would wait for the cells without
    // sampling the requests in flight.
    host.grid->clearCells();
    host.grid->startLoadContentsFromWifi(wifi, 430);
    size_t most = 0;
    ASSERT_TRUE(waitFor([&] {
        // Sampled on each poll until the load completes. The highest value seen is held against
        // the window below.
        most = std::max(most, host.grid->thumbnailsInFlight());
        return host.recorder.completions > 0;
    }));
    EXPECT_EQ(host.grid->cells().size(), 60u);
    EXPECT_LE(most, MyImageGrid::kThumbnailWindow);
    // Shows that the sampling caught requests at all; a maximum of 0 would satisfy the upper limit
    // as well.
    EXPECT_GT(most, 0u);
    EXPECT_EQ(host.grid->thumbnailsInFlight(), 0u) << "every request answered";
}

TEST_F(BrowserCameraTest, SwitchToAFolderWhileThumbnailsArriveShowsTheFolderOnly) {
    connect(430);
    FileServer::Response slow;
    slow.status = 404;
    slow.body = "not here";
    slow.chunkBytes = 1;
    // Slower than in the window test, so that thumbnails are still under way when the folder
    // replaces the camera's list.
    slow.chunkDelay = 2ms;
    const std::vector<CameraFile> list = numbered(40);
    for (const CameraFile& f : list) {
        files.setResponse(f.path, slow);
    }
    files.setBody("/", fileList(list, 430), "text/xml");
    host.grid->clearCells();
    host.grid->startLoadContentsFromWifi(wifi, 430);
    // Waits for the cells only and not for their thumbnails, which are meant to be still arriving.
    ASSERT_TRUE(waitFor([&] { return host.grid->cells().size() == 40; }));
    gridtest::ScratchFolder folder;
    folder.add("L.JPG", 64, 32, false, 1);
    ASSERT_TRUE(host.load(folder));
    // The camera's remaining answers come and go without touching the folder's grid.
    ASSERT_TRUE(waitFor([&] { return files.requests().size() >= 2; }));
    // Lets the link's queue finish, then runs events several times, so that late answers handed to
    // the main thread get their chance to disturb the grid.
    wifi->wifiQueue().sync([] {});
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
    ASSERT_EQ(host.grid->cells().size(), 1u);
    EXPECT_EQ(host.grid->cells()[0]->info()->fileName(), "L.JPG");
    // A camera cell carries this record and a local one does not, so the remaining cell really is
    // the folder's.
    EXPECT_FALSE(host.grid->cells()[0]->info()->filePathInfo().has_value());
}
