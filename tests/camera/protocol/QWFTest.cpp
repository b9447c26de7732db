// The flat interface over the simulated camera: the whole life of a session from discovery to
// terminate, calls without a session, and terminating from the protocol's own threads.

#include "camera/protocol/QWF.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "CameraSimulator.h"
#include "DiscoveryResponder.h"
#include "ProtocolTestSupport.h"
#include "camera/protocol/ProtocolSettings.h"
#include "platform/UserDefaults.h"

using camerasim::CameraSimulator;
using camerasim::DiscoveryResponder;
using namespace prototest;

namespace {

// Drives the flat QWF calls against a simulated camera and discovery responder that the fixture
// builds anew for each test. SetUp writes their ports and addresses, and a time scale of 0.1, to
// the user defaults before a test starts a session. Requests return a code at once and answer
// later through a callback whose user value leads to a Recorder, so the tests wait on that
// recorder with kWaitMs as the limit. TearDown ends the session while the simulators and recorders
// still exist.
constexpr int kWaitMs = 5000;

// The settings file lives in a scratch folder, never in the user's own.
const bool kScratchSettings = [] {
    // mkdtemp writes the folder's name over the X's, so the pattern must be a writable array. It
    // returns null when no folder could be made.
    char pattern[] = "/tmp/zss-qwf-test.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir != nullptr) {
        // This runs during static initialisation, before gtest starts a test, so the variable is
        // set before SetUp asks for the standard defaults.
        setenv("XDG_CONFIG_HOME", dir, 1);
    }
    return dir != nullptr;
}();

class QWFTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, so without a scratch folder no test writes
        // settings.
        ASSERT_TRUE(kScratchSettings);
        auto& d = platform::UserDefaults::standard();
        ASSERT_TRUE(d.set(ProtocolSettings::kTimeScaleKey, 0.1).ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kDiscoveryQueryPortKey, responder.port()).ok());
        // The reply port is chosen at run time and must reach both sides, the settings and the
        // responder, or discovery answers go to a port nobody reads.
        replyPort = DiscoveryResponder::FreeUdpPort();
        ASSERT_TRUE(d.set(ProtocolSettings::kDiscoveryReplyPortKey, replyPort).ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kDualLensAddressKey, "127.0.0.1").ok());
        ASSERT_TRUE(d.set(ProtocolSettings::kSingleLensBroadcastKey, "127.0.0.1").ok());
        responder.setReplyPort(replyPort);
        responder.setReplies({DiscoveryResponder::Reply("QX-DUAL", "127.0.0.1", sim.port())});
    }
    // gtest calls this even after a failed ASSERT and before the members are destroyed, so
    // callbacks cannot reach a dead recorder.
    void TearDown() override { QWF_Terminate(); }

    CameraSimulator sim;
    DiscoveryResponder responder;
    uint16_t replyPort = 0;
    // Session notifications go to notes and answers to single requests go to r, so counts of one
    // are not disturbed by the other.
    Recorder notes;
    Recorder r;
};

TEST_F(QWFTest, CallsWithoutASessionAreRefused) {
    QWF_Terminate();
    EXPECT_STREQ("140725.0", QWF_GetRevision());
    char key[17];
    EXPECT_EQ(-1, QWF_Connect(sim.port(), "127.0.0.1", &onConnect, r.user()));
    EXPECT_EQ(-1, QWF_SearchClient(&onFound, r.user(), 0));
    EXPECT_EQ(-1, QWF_Disconnect(&onCommon, r.user()));
    EXPECT_EQ(-1, QWF_GetDscKey(key));
    EXPECT_EQ(-1, QWF_GetDscKeyNew(&onKey, r.user()));
    // Without a session the camera commands return -2, while connecting, searching, disconnecting
    // and key requests return -1.
    EXPECT_EQ(-2, QWF_StillCapture(&onCommon, r.user()));
    EXPECT_EQ(-2, QWF_SetCameraMode(1, &onCommon, r.user()));
    EXPECT_EQ(-2, QWF_GetCameraStatus(&onStatus, r.user()));
    EXPECT_EQ(-2, QWF_GetFWVersion(&onVersion, r.user()));
    QWF_StartHBTimer();
    QWF_StopHBTimer();
    // A refusal shows in the return value alone; no callback was run for the calls above.
    EXPECT_TRUE(r.events().empty());
}

TEST_F(QWFTest, RunsTheWholeSessionLife) {
    QWF_Initialize(&onNotify, notes.user());
    ASSERT_EQ(0, QWF_SearchClient(&onFound, r.user(), 0));
    ASSERT_TRUE(r.waitForFinal(Event::Found, 1, kWaitMs));
    const Event found = r.of(Event::Found)[0];
    ASSERT_TRUE(found.hasRecord);
    EXPECT_EQ(sim.port(), found.port);
    EXPECT_EQ("QX-DUAL", found.text2);
    // The first search has given its final answer, yet a second one is still refused. A connect
    // releases the searcher, as the found-callback test shows.
    EXPECT_EQ(-1, QWF_SearchClient(&onFound, r.user(), 0));

    ASSERT_EQ(0, QWF_Connect(found.port, found.text.c_str(), &onConnect, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Connect, 1, kWaitMs));
    ASSERT_EQ(0, r.of(Event::Connect)[0].result);
    // Sixteen characters of key and the terminating zero.
    char key[17];
    ASSERT_EQ(0, QWF_GetDscKey(key));
    EXPECT_STREQ("0123456789ABCDEF", key);

    ASSERT_EQ(0, QWF_GetCameraStatus(&onStatus, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Status, 1, kWaitMs));
    ASSERT_EQ(0, QWF_StillCapture(&onCommon, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Common, 1, kWaitMs));
    ASSERT_EQ(0, QWF_SetCameraParam(PARAM_STILL_WB, 3, &onCommon, r.user()));
    // The count covers the whole test, not the last request: capture is the first Common answer,
    // this one the second and the mode change the third.
    ASSERT_TRUE(r.waitForFinal(Event::Common, 2, kWaitMs));
    ASSERT_EQ(0, QWF_SetCameraMode(1, &onCommon, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Common, 3, kWaitMs));
    ASSERT_EQ(0, QWF_GetCameraParams(&onParams, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Params, 1, kWaitMs));
    ASSERT_EQ(0, QWF_GetFWVersion(&onVersion, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Version, 1, kWaitMs));

    sim.pushStatus(5, {});
    ASSERT_TRUE(notes.waitForNotify(4, 1, kWaitMs));
    // QWF_StartHBTimer has not been called up to here, and the loss of the heartbeat is still
    // reported.
    ASSERT_TRUE(notes.waitForNotify(QWF_NOTIFY_HEARTBEAT_LOST, 1, kWaitMs));
    QWF_StartHBTimer();
    sim.resetConnection();
    ASSERT_TRUE(notes.waitForNotify(QWF_NOTIFY_RECONNECTED, 1, kWaitMs));
    ASSERT_TRUE(sim.waitForPackets(camerasim::kLiveStream, 0, 2, kWaitMs));

    // A disconnect can be refused for a while after the reconnection, so it is tried up to 100
    // times, 20 ms apart: about two seconds before giving up with -1.
    const int disconnect = [&] {
        for (int i = 0; i < 100; ++i) {
            const int rc = QWF_Disconnect(&onCommon, r.user());
            if (rc == 0) {
                return rc;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }();
    ASSERT_EQ(0, disconnect);
    ASSERT_TRUE(r.waitFor(
        [](const std::vector<Event>& ev) {
            for (const Event& e : ev) {
                if (e.kind == Event::Common && e.result == 0) {
                    return true;
                }
            }
            return false;
        },
        kWaitMs));
    QWF_Terminate();
    EXPECT_EQ(-2, QWF_StillCapture(&onCommon, r.user()));
    // One final answer per request: connect, status, 3 common before the reconnection, params,
    // version.
    EXPECT_EQ(1u, r.finals(Event::Connect).size());
    EXPECT_EQ(1u, r.finals(Event::Status).size());
    EXPECT_EQ(1u, r.finals(Event::Params).size());
    EXPECT_EQ(1u, r.finals(Event::Version).size());
    EXPECT_TRUE(sim.errors().empty());
}

// Records its event only after QWF_Terminate has returned, so the event's arrival proves that
// terminating from inside the callback did not wait for its own thread.
void terminateOnAnswer(int, uint64_t user) {
    QWF_Terminate();
    rec(user)->add(Event{Event::Common});
}

TEST_F(QWFTest, TerminateFromTheSessionThreadDoesNotHang) {
    QWF_Initialize(&onNotify, notes.user());
    ASSERT_EQ(0, QWF_Connect(sim.port(), "127.0.0.1", &onConnect, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Connect, 1, kWaitMs));
    ASSERT_EQ(0, QWF_Disconnect(&terminateOnAnswer, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Common, 1, kWaitMs));
    EXPECT_EQ(-2, QWF_StillCapture(&onCommon, r.user()));
    QWF_Initialize(&onNotify, notes.user());
    Recorder again;
    // A session that is not connected answers differently from no session at all: -1 instead of
    // -2, and with a callback. The event is read without waiting, so it has to arrive before the
    // call returns.
    EXPECT_EQ(-1, QWF_StillCapture(&onCommon, again.user()));
    ASSERT_EQ(1u, again.events().size());
    EXPECT_EQ(WIFI_RESULT_NOT_IDLE, again.events()[0].result);
}

void connectOnFound(uint16_t port, const char* address, const char*, uint64_t user) {
    // Connecting from the searcher's own thread releases the searcher there.
    const int rc = address != nullptr ? QWF_Connect(port, address, &onConnect, user) : -1;
    Event e{Event::Found};
    e.result = rc;
    rec(user)->add(e);
}

TEST_F(QWFTest, ConnectFromTheFoundCallbackWorks) {
    QWF_Initialize(&onNotify, notes.user());
    ASSERT_EQ(0, QWF_SearchClient(&connectOnFound, r.user(), 1));
    ASSERT_TRUE(r.waitForFinal(Event::Connect, 1, kWaitMs));
    EXPECT_EQ(0, r.of(Event::Found)[0].result);
    EXPECT_EQ(0, r.of(Event::Connect)[0].result);
    // The connect released the searcher, so this search is accepted, unlike the repeated search in
    // the whole-life test.
    EXPECT_EQ(0, QWF_SearchClient(&onFound, r.user(), 0));
}

TEST_F(QWFTest, CallersOnOtherThreadsCannotRaceTerminate) {
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread caller([&] {
        // Lives until the loop ends, and stop is set only after the last terminate, so it outlasts
        // the sessions that could answer into it.
        Recorder local;
        while (!stop) {
            // Results are ignored because a call may land before, during or after a session. The
            // test asks only that the calls and the terminates get through together.
            QWF_GetCameraStatus(&onStatus, local.user());
            QWF_StillCapture(&onCommon, local.user());
            QWF_StartHBTimer();
            ++calls;
        }
    });
    for (int i = 0; i < 20; ++i) {
        QWF_Initialize(&onNotify, notes.user());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        QWF_Terminate();
    }
    stop = true;
    caller.join();
    EXPECT_GT(calls.load(), 0);
}

}  // namespace
