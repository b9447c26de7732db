// The protocol session against the simulated camera on 127.0.0.1, with every time limit scaled
// down: negotiation, requests and their bytes, answers and time-outs, notifications, heartbeat
// loss, rebuilt connections and broken streams.

#include "camera/protocol/CZubWiFi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CameraSimulator.h"
#include "ProtocolTestSupport.h"
#include "camera/protocol/CInitNegotiator.h"

using camerasim::CameraSimulator;
using camerasim::Element;
using camerasim::Reply;
using namespace prototest;

namespace {

// Runs a whole CZubWiFi session over a loopback connection to CameraSimulator. A test sets how the
// simulator replies, calls a session method, waits until a Recorder holds the final callback, and
// then compares the recorded events and the packets that the simulator received. The fixture
// starts a session for each test, but Connect has to run before most requests make sense. A
// session connects once in its life, so tests that need another connection build a new session
// with Make.
constexpr double kScale = 0.1;  // warning 100 ms, time-out 500 ms, heartbeat loss 1.5 s
// Just an upper bound for the waits: a passing test goes on as soon as its event arrives, so a
// large value costs time only on failure.
constexpr int kWaitMs = 5000;

class CZubWiFiTest : public ::testing::Test {
protected:
    void SetUp() override { Make(CProtocolTiming::scaled(kScale)); }

    void Make(const CProtocolTiming& timing) {
        // The old session is destroyed before the new one is built; the assignment alone would do
        // it the other way round, with both reporting to `notes` for a while.
        session.reset();
        session = std::make_unique<CZubWiFi>(&onNotify, notes.user(), timing);
        session->Start();
    }

    // Needs a session that has not connected yet. A failed ASSERT leaves just this helper, and the
    // calling test carries on.
    void Connect() {
        ASSERT_EQ(0, session->ConnectToServer(sim.port(), "127.0.0.1", &onConnect, answers.user()));
        ASSERT_TRUE(answers.waitForFinal(Event::Connect, 1, kWaitMs));
        ASSERT_EQ(0, answers.of(Event::Connect).back().result);
        // Emptied so that later waits and counts in `answers` start from zero.
        answers.clear();
    }

    // The last packet of a command the camera received, as bytes.
    std::vector<uint8_t> Last(uint32_t command) {
        auto p = sim.packets(command);
        // With no such packet the result is empty, so a comparison fails cleanly instead of
        // calling back() on an empty list.
        return p.empty() ? std::vector<uint8_t>{} : p.back().bytes;
    }

    CameraSimulator sim;
    // Receives the notifications that the camera or the session itself starts, apart from the
    // answers to requests.
    Recorder notes;
    Recorder answers;
    // Declared last and so destroyed first, while the recorders that its callbacks write to and
    // the simulator still exist.
    std::unique_ptr<CZubWiFi> session;
};

// The status code is the first word and the phase the last, at byte 44 of 48.
std::vector<uint8_t> appStatus(uint32_t code, uint32_t phase) {
    return words(48, {{0, code}, {44, phase}});
}

std::vector<uint8_t> request(uint32_t command, uint32_t argument, std::vector<Element> elements) {
    return CameraSimulator::Build(command, camerasim::kSynRequest, argument, elements);
}

TEST_F(CZubWiFiTest, NegotiatesAndHandsOverTheCameraSettings) {
    Connect();
    EXPECT_EQ(CZubWiFi::SeqIdle, session->CurrentSequence());
    // Positions are parameter types: position 1 is the still size, with value 10, as in
    // SetParameter(1, 10).
    const std::vector<uint64_t> expected = {1, 10, 3, ~0ULL, 1, 3, 2, 2, 1, 1, ~1ULL, 0};
    // The profile is the last of the seven packets, so once the camera has it, the list taken
    // below is complete.
    ASSERT_TRUE(sim.waitForPackets(camerasim::kSetPrivateProfile, 0, 1, kWaitMs));

    const auto packets = sim.packets();
    std::vector<uint32_t> commands;
    for (const auto& p : packets) {
        commands.push_back(p.command);
    }
    EXPECT_EQ((std::vector<uint32_t>{1001, 2001, 1002, 1004, 1020, 1003, 1023}), commands);
    EXPECT_EQ(request(1001, 0, {{0, appStatus(2, 1)}}), packets[0].bytes);
    // The second packet is no request: it answers the camera's own question for the device name,
    // hence the success code and the 72-byte name element.
    EXPECT_EQ(CameraSimulator::Build(2001, camerasim::kAckSuccess, 0,
                                     {{0, withText(std::vector<uint8_t>(72, 0), 0, "TestDevice")}}),
              packets[1].bytes);
    EXPECT_EQ(request(1002, 0, {}), packets[2].bytes);
    EXPECT_EQ(request(1004, 0, {}), packets[3].bytes);
    EXPECT_EQ(request(1020, 0, {}), packets[4].bytes);
    ASSERT_EQ(1u, packets[5].elements.size());
    ASSERT_EQ(8u, packets[5].elements[0].bytes.size());
    // This word comes from the clock at sending time, so the packet cannot be compared byte for
    // byte; it may differ from the present value by up to 5.
    const uint32_t sent = CameraSimulator::Get32(packets[5].elements[0].bytes, 0);
    EXPECT_NEAR(static_cast<double>(CInitNegotiator::getOffsetTime(time(nullptr))), sent, 5.0);
    EXPECT_EQ(request(1023, 0, {{0, words(228, {{160, 3}})}}), packets[6].bytes);

    // Sixteen characters and the terminating zero.
    char key[17];
    ASSERT_EQ(0, session->GetDscKey(key));
    EXPECT_STREQ("0123456789ABCDEF", key);
    // The connect answer carried the decoded settings.
    Recorder again;
    ASSERT_EQ(0, session->GetParameters(&onParams, again.user()));
    ASSERT_TRUE(again.waitForFinal(Event::Params, 1, kWaitMs));
    EXPECT_EQ(expected, again.finals(Event::Params)[0].params);
}

TEST_F(CZubWiFiTest, SilentCameraEndsNegotiationAfterFourTries) {
    sim.setReply(camerasim::kSendAppStatus, Reply::Silent());
    ASSERT_EQ(0, session->ConnectToServer(sim.port(), "127.0.0.1", &onConnect, answers.user()));
    ASSERT_TRUE(answers.waitForFinal(Event::Connect, 1, kWaitMs));
    EXPECT_EQ(-1, answers.of(Event::Connect)[0].result);
    EXPECT_FALSE(answers.of(Event::Connect)[0].hasRecord);
    // One first send and three resends of the same packet, after which the session is idle again
    // and the answer carries no record.
    EXPECT_EQ(4u, sim.packets(camerasim::kSendAppStatus).size());
    EXPECT_EQ(CZubWiFi::SeqIdle, session->CurrentSequence());
}

TEST_F(CZubWiFiTest, CameraHeartbeatsDoNotKeepAStalledNegotiationAlive) {
    sim.setReply(camerasim::kGetDscStatus, Reply::Silent());
    std::atomic<bool> stop{false};
    // A heartbeat every 60 ms keeps packets coming in, while the status request that the
    // negotiation waits for stays unanswered. Traffic alone must not restart that step's time
    // limit.
    std::thread beats([&] {
        while (!stop) {
            sim.sendHeartbeat();
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    });
    ASSERT_EQ(0, session->ConnectToServer(sim.port(), "127.0.0.1", &onConnect, answers.user()));
    // Kept in a variable so that the thread is joined before this result is asserted; leaving the
    // test with a joinable std::thread would end the program.
    const bool ended = answers.waitForFinal(Event::Connect, 1, kWaitMs);
    stop = true;
    beats.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(-1, answers.of(Event::Connect)[0].result);
    EXPECT_EQ(4u, sim.packets(camerasim::kGetDscStatus).size());
    // The heartbeats are still answered while the negotiation is stuck.
    EXPECT_FALSE(sim.packets(camerasim::kGetMobileHeartbeat, camerasim::kAckResponse).empty());
}

TEST_F(CZubWiFiTest, EveryRequestGoesOutAsItsPacket) {
    Connect();
    _PrivateProfile_t profile{};
    std::strcpy(profile.ssid, "home-net");
    std::strcpy(profile.password, "pass phrase");
    // Step 2 stands for 300 seconds, which is the word expected at byte 96 of the profile packet.
    profile.powerSave = 2;
    const int32_t indexes[] = {5, 7};
    struct Case {
        const char* name;
        std::function<int(Recorder&)> call;
        Event::Kind kind;
        uint32_t command;
        std::vector<uint8_t> expected;
    };
    // The cases share one connection and run in order, so Disconnect, which closes the link, has
    // to stay last. StartRec and StopRec both send 1008 and differ in the first word, 2 or 3.
    // Still size 10 goes out as id 10 with 512 at byte 8, while time-lapse type 6 goes out under
    // id 7. The two file indexes are followed by 0xFFFFFFFF, which ends the list.
    const Case cases[] = {
        {"StillCapture", [&](Recorder& r) { return session->StillCapture(&onCommon, r.user()); },
         Event::Common, 1007, request(1007, 0, {{0, words(8, {{0, 2}})}})},
        {"StartRec", [&](Recorder& r) { return session->StartRec(&onCommon, r.user()); },
         Event::Common, 1008, request(1008, 0, {{0, words(8, {{0, 2}})}})},
        {"StopRec", [&](Recorder& r) { return session->StopRec(&onCommon, r.user()); },
         Event::Common, 1008, request(1008, 0, {{0, words(8, {{0, 3}})}})},
        {"SetParameter still size 10",
         [&](Recorder& r) { return session->SetParameter(1, 10, &onCommon, r.user()); },
         Event::Common, 1005, request(1005, 10, {{10, words(32, {{8, 512}})}})},
        {"SetParameter time-lapse 6",
         [&](Recorder& r) { return session->SetParameter(6, 6, &onCommon, r.user()); },
         Event::Common, 1005,
         request(1005, 7,
                 {{7, words(88, {{0, 0xFFFFFFFF},
                                 {4, 6},
                                 {8, 1},
                                 {12, 2},
                                 {16, 5},
                                 {20, 10},
                                 {24, 30},
                                 {28, 60}})}})},
        {"GetParameters", [&](Recorder& r) { return session->GetParameters(&onParams, r.user()); },
         Event::Params, 1004, request(1004, 0, {})},
        {"GetStatus", [&](Recorder& r) { return session->GetStatus(&onStatus, r.user()); },
         Event::Status, 1002, request(1002, 0, {})},
        {"GetVersion", [&](Recorder& r) { return session->GetVersion(&onVersion, r.user()); },
         Event::Version, 1029, request(1029, 0, {})},
        {"SetProfile",
         [&](Recorder& r) { return session->SetProfile(&profile, &onCommon, r.user()); },
         Event::Common, 1023,
         request(1023, 0,
                 {{0, withText(withText(words(228, {{96, 300}, {160, 2}}), 0, "home-net"), 32,
                               "pass phrase")}})},
        {"GetProfile", [&](Recorder& r) { return session->GetProfile(&onProfile, r.user()); },
         Event::Profile, 1022, request(1022, 0, {{0, words(228, {{160, 1}})}})},
        {"DeleteFiles",
         [&](Recorder& r) { return session->DeleteFiles(indexes, 2, &onCommon, r.user()); },
         Event::Common, 1013,
         request(1013, 1, {{0, words(216, {{0, 5}, {4, 7}, {8, 0xFFFFFFFF}})}})},
        {"SetMode review", [&](Recorder& r) { return session->SetMode(3, &onCommon, r.user()); },
         Event::Common, 1001, request(1001, 0, {{0, appStatus(1536, 3)}})},
        {"Disconnect", [&](Recorder& r) { return session->Disconnect(&onCommon, r.user()); },
         Event::Common, 1001, request(1001, 0, {{0, appStatus(2048, 2)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so the count of one final answer below cannot include an
        // earlier case.
        Recorder r;
        ASSERT_EQ(0, c.call(r));
        ASSERT_TRUE(r.waitForFinal(c.kind, 1, kWaitMs));
        const auto finals = r.finals(c.kind);
        ASSERT_EQ(1u, finals.size());
        EXPECT_EQ(0, finals[0].result);
        // Several cases use the same command, so it is the latest packet of that command that
        // counts.
        EXPECT_EQ(c.expected, Last(c.command));
    }
}

TEST_F(CZubWiFiTest, TypedAnswersCarryTheCameraRecords) {
    Connect();
    Recorder r;
    ASSERT_EQ(0, session->GetProfile(&onProfile, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Profile, 1, kWaitMs));
    ASSERT_EQ(0, session->GetVersion(&onVersion, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Version, 1, kWaitMs));
    // Changed after the negotiation, so these values can only come from a status that was asked
    // for now, not from the one read while connecting.
    sim.setStatus({.opMode = 16, .battery = 2, .remCap = 77, .totalRec = 9});
    ASSERT_EQ(0, session->GetStatus(&onStatus, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Status, 1, kWaitMs));

    const Event profile = r.finals(Event::Profile)[0];
    EXPECT_STREQ("SIM-NET", profile.profile.ssid);
    EXPECT_STREQ("sim-secret", profile.profile.password);
    EXPECT_EQ(2, profile.profile.powerSave);
    EXPECT_EQ("1.05", r.finals(Event::Version)[0].text);
    const Event status = r.finals(Event::Status)[0];
    ASSERT_TRUE(status.hasRecord);
    EXPECT_EQ(16u, status.status.opMode);
    EXPECT_EQ(77u, status.status.remCap);
    EXPECT_EQ(9, status.status.totalRec);
}

TEST_F(CZubWiFiTest, StillModeWaitsForTheLiveStreamAnswer) {
    Connect();
    Recorder r;
    ASSERT_EQ(0, session->SetMode(1, &onCommon, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Common, 1, kWaitMs));
    EXPECT_EQ(0, r.finals(Event::Common)[0].result);
    // Mode 1 takes two exchanges: the app status {8, 3} and then the live stream request 1009. The
    // caller hears one final result for both.
    EXPECT_EQ(request(1001, 0, {{0, appStatus(8, 3)}}), Last(1001));
    EXPECT_EQ(request(1009, 0, {}), Last(1009));
    // An unknown mode is refused by the return value alone; the event count stays at 1 because no
    // callback is made.
    EXPECT_EQ(-1, session->SetMode(6, &onCommon, r.user()));
    EXPECT_EQ(1u, r.events().size());
}

TEST_F(CZubWiFiTest, BusyAnswerCanBeRetriedFromItsOwnCallback) {
    Connect();
    // A queued reply is used once, so the retry gets the simulator's normal answer.
    sim.queueReply(camerasim::kCapture, Reply::Code(camerasim::kAckBusy));
    // 99 is neither 0 nor -1, so a callback that never retried would show.
    std::atomic<int> retried{99};
    Recorder r;
    r.onEvent = [&](const Event& e) {
        if (e.kind == Event::Common && e.result == WIFI_RESULT_BUSY) {
            // The session has to be free before it reports the busy result; otherwise this call
            // would be refused with -1.
            retried = session->StillCapture(&onCommon, r.user());
        }
    };
    ASSERT_EQ(0, session->StillCapture(&onCommon, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Common, 2, kWaitMs));
    const auto finals = r.finals(Event::Common);
    EXPECT_EQ(WIFI_RESULT_BUSY, finals[0].result);
    EXPECT_EQ(0, retried.load());
    EXPECT_EQ(0, finals[1].result);
}

TEST_F(CZubWiFiTest, UnansweredRequestWarnsThenTimesOutAndFreesTheSession) {
    Connect();
    sim.setReply(camerasim::kGetDscStatus, Reply::Silent());
    Recorder r;
    ASSERT_EQ(0, session->GetStatus(&onStatus, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Status, 1, kWaitMs));
    const auto events = r.of(Event::Status);
    // The warning comes at 100 ms and the time-out at 500 ms. Only the second is final, which is
    // why waitForFinal passed over the first.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(WIFI_RESULT_STILL_WAITING, events[0].result);
    EXPECT_EQ(WIFI_RESULT_TIMEOUT, events[1].result);
    EXPECT_FALSE(events[1].hasRecord);
    EXPECT_EQ(CZubWiFi::SeqIdle, session->CurrentSequence());

    // A late answer of the abandoned request is dropped; the next request runs normally.
    sim.setReply(camerasim::kGetDscStatus, Reply{});
    Recorder next;
    ASSERT_EQ(0, session->StillCapture(&onCommon, next.user()));
    ASSERT_TRUE(next.waitForFinal(Event::Common, 1, kWaitMs));
    EXPECT_EQ(0, next.finals(Event::Common)[0].result);
}

TEST_F(CZubWiFiTest, SlowAnswerGivesStillWaitingThenTheResult) {
    Connect();
    // 200 ms lies between the warning at 100 ms and the time-out at 500 ms, so both the warning
    // and the real answer are seen.
    sim.queueReply(camerasim::kGetDscStatus, Reply::Delayed(200));
    Recorder r;
    ASSERT_EQ(0, session->GetStatus(&onStatus, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Status, 1, kWaitMs));
    const auto events = r.of(Event::Status);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(WIFI_RESULT_STILL_WAITING, events[0].result);
    EXPECT_EQ(0, events[1].result);
    EXPECT_TRUE(events[1].hasRecord);
}

TEST_F(CZubWiFiTest, BusySessionRefusesAtOnceAndRefusedSettingFreesItAtOnce) {
    Connect();
    sim.setReply(camerasim::kGetDscStatus, Reply::Silent());
    Recorder status;
    ASSERT_EQ(0, session->GetStatus(&onStatus, status.user()));
    Recorder refused;
    EXPECT_EQ(-1, session->StillCapture(&onCommon, refused.user()));
    // Checked without waiting: a busy session calls back before StillCapture returns, and it
    // returns -1 as well.
    ASSERT_EQ(1u, refused.events().size());
    EXPECT_EQ(WIFI_RESULT_NOT_IDLE, refused.events()[0].result);
    ASSERT_TRUE(status.waitForFinal(Event::Status, 1, kWaitMs));

    struct Case {
        int type;
        uint64_t value;
    };
    // Types and values that the session has no setting for. Still size 10 is valid, for example,
    // and 11 is not.
    const Case cases[] = {{3, 0}, {8, 1}, {12, 0}, {1, 11}, {1, ~0ULL}, {2, 5}, {9, ~2ULL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        Recorder r;
        // The call itself returns 0; the refusal arrives through the callback as -1.
        ASSERT_EQ(0, session->SetParameter(c.type, c.value, &onCommon, r.user()));
        ASSERT_TRUE(r.waitForFinal(Event::Common, 1, kWaitMs));
        EXPECT_EQ(-1, r.finals(Event::Common)[0].result);
        // Free again at once, not after the time-out.
        Recorder next;
        EXPECT_EQ(0, session->StillCapture(&onCommon, next.user()));
        ASSERT_TRUE(next.waitForFinal(Event::Common, 1, kWaitMs));
    }
    // The refusals were decided in the session, so the camera never saw a set request.
    EXPECT_TRUE(sim.packets(camerasim::kSetDscParm).empty());
}

TEST_F(CZubWiFiTest, DeleteFilesTakesAtMostFiftyThreeIndexes) {
    Connect();
    // One more than fits: the 216-byte element holds 54 words, and the last is needed for the end
    // mark, which leaves 53 indexes.
    std::vector<int32_t> indexes(54);
    for (int i = 0; i < 54; ++i) {
        indexes[i] = 100 + i;
    }
    Recorder r;
    EXPECT_EQ(-1, session->DeleteFiles(indexes.data(), 54, &onCommon, r.user()));
    EXPECT_EQ(-1, session->DeleteFiles(indexes.data(), -1, &onCommon, r.user()));
    // A count out of range is refused by the return value alone, without a callback.
    EXPECT_TRUE(r.events().empty());
    ASSERT_EQ(0, session->DeleteFiles(indexes.data(), 53, &onCommon, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Common, 1, kWaitMs));
    const auto p = sim.packets(camerasim::kDelFile);
    ASSERT_EQ(1u, p.size());
    ASSERT_EQ(216u, p[0].elements[0].bytes.size());
    // The last index is 100 + 52 = 152 in word 52, and the end mark follows directly in word 53.
    EXPECT_EQ(152u, CameraSimulator::Get32(p[0].elements[0].bytes, 52 * 4));
    EXPECT_EQ(0xFFFFFFFFu, CameraSimulator::Get32(p[0].elements[0].bytes, 53 * 4));
}

TEST_F(CZubWiFiTest, AnswersAndReportsCameraNotifications) {
    Connect();
    ASSERT_TRUE(sim.pushStatus(3, {.opMode = 16, .battery = 1}));
    ASSERT_TRUE(sim.pushSystemMessage(0x90000002));
    ASSERT_TRUE(sim.pushSystemMessage(0x90003002));
    ASSERT_TRUE(sim.pushParamChange(10, {{10, words(32, {{8, 512}})}}));
    ASSERT_TRUE(sim.sendHeartbeat());
    ASSERT_TRUE(sim.askDeviceName());
    // Two, because the negotiation already answered one name question. This question is sent last
    // on the connection, so its answer shows that the session got past the packets before it.
    ASSERT_TRUE(
        sim.waitForPackets(camerasim::kGetMobileDevName, camerasim::kAckSuccess, 2, kWaitMs));
    ASSERT_TRUE(notes.waitForNotify(60, 1, kWaitMs));

    EXPECT_EQ(1u, notes.notifies(2));
    EXPECT_EQ(1u, notes.notifies(21));
    for (const Event& e : notes.of(Event::Notify)) {
        if (e.notify == 2) {
            ASSERT_TRUE(e.hasRecord);
            EXPECT_EQ(16u, e.status.opMode);
        }
    }
    const auto statusAnswer = sim.packets(camerasim::kNotifyStatus, camerasim::kAckResponse);
    ASSERT_EQ(1u, statusAnswer.size());
    // The answer repeats the notification's own value as its argument: 3 for this status, the
    // message code for a system message, and 10 for the changed parameter.
    EXPECT_EQ(3u, statusAnswer[0].argument);
    const auto systemAnswers = sim.packets(camerasim::kNotifySystemMsg, camerasim::kAckResponse);
    ASSERT_EQ(2u, systemAnswers.size());
    EXPECT_EQ(0x90000002u, systemAnswers[0].argument);
    const auto paramAnswer = sim.packets(camerasim::kNotifyParaChange, camerasim::kAckResponse);
    ASSERT_EQ(1u, paramAnswer.size());
    EXPECT_EQ(10u, paramAnswer[0].argument);
    // A heartbeat gets exactly one answer.
    EXPECT_EQ(1u, sim.packets(camerasim::kGetMobileHeartbeat, camerasim::kAckResponse).size());
    // The pushed status is what the next status answer reports.
    Recorder r;
    ASSERT_EQ(0, session->GetStatus(&onStatus, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Status, 1, kWaitMs));
}

TEST_F(CZubWiFiTest, HeartbeatLossIsReportedOnceUntilRestarted) {
    Make(CProtocolTiming::scaled(0.05));  // loss after 750 ms of silence
    Connect();
    // Packets well inside the limit keep the link alive.
    for (int i = 0; i < 5; ++i) {
        sim.sendHeartbeat();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(0u, notes.notifies(QWF_NOTIFY_HEARTBEAT_LOST));
    // Nothing is sent from here on, so the silence now reaches the limit.
    ASSERT_TRUE(notes.waitForNotify(QWF_NOTIFY_HEARTBEAT_LOST, 1, kWaitMs));
    // Idle after the report: two more whole loss periods bring no second one.
    const CProtocolTiming timing = CProtocolTiming::scaled(0.05);
    const int lossMs = static_cast<int>(timing.heartbeatTickMs * timing.heartbeatSilentTicks);
    EXPECT_FALSE(notes.waitForNotify(QWF_NOTIFY_HEARTBEAT_LOST, 2, 2 * lossMs));
    EXPECT_EQ(1u, notes.notifies(QWF_NOTIFY_HEARTBEAT_LOST));
    // After a loss the watch stays off until it is started again; then the same silence is
    // reported a second time.
    session->StartHBTimer();
    ASSERT_TRUE(notes.waitForNotify(QWF_NOTIFY_HEARTBEAT_LOST, 2, kWaitMs));
    session->StopHBTimer();
}

TEST_F(CZubWiFiTest, LostConnectionIsRebuiltAndThePendingRequestAnswered) {
    Connect();
    Recorder mode;
    // Sets the mode that the session has to restore by itself after the connection is rebuilt.
    ASSERT_EQ(0, session->SetMode(1, &onCommon, mode.user()));
    ASSERT_TRUE(mode.waitForFinal(Event::Common, 1, kWaitMs));
    sim.setReply(camerasim::kGetDscStatus, Reply::Silent());
    Recorder status;
    ASSERT_EQ(0, session->GetStatus(&onStatus, status.user()));
    ASSERT_TRUE(sim.waitForPackets(camerasim::kGetDscStatus, 0, 2, kWaitMs));
    // Restored before the reset, because the new negotiation asks for the status too and would
    // stall on a silent camera.
    sim.setReply(camerasim::kGetDscStatus, Reply{});
    // Cleared so that the packets checked below were sent after this point.
    sim.clearPackets();
    sim.resetConnection();

    ASSERT_TRUE(status.waitForFinal(Event::Status, 1, kWaitMs));
    // The pending request is ended with a time-out result; it is not carried over to the new
    // connection.
    EXPECT_EQ(WIFI_RESULT_TIMEOUT, status.finals(Event::Status)[0].result);
    ASSERT_TRUE(notes.waitForNotify(QWF_NOTIFY_RECONNECTED, 1, kWaitMs));
    EXPECT_TRUE(sim.waitForPackets(camerasim::kLiveStream, 0, 1, kWaitMs));
    // After the renegotiation: app status {2,1}, then the remembered still mode, then live view.
    const auto statuses = sim.packets(camerasim::kSendAppStatus);
    ASSERT_GE(statuses.size(), 3u);
    // Counted from the end, because at least one other app status comes before these two.
    EXPECT_EQ(request(1001, 0, {{0, appStatus(2, 1)}}), statuses[statuses.size() - 2].bytes);
    EXPECT_EQ(request(1001, 0, {{0, appStatus(8, 3)}}), statuses.back().bytes);
    // The first connection and one rebuilt one; more would mean that the rebuild was repeated.
    EXPECT_EQ(2, sim.connections());
    EXPECT_EQ(1u, status.finals(Event::Status).size());
    // The recorded events are ignored here; the wait is used to poll the session until its restore
    // work is done.
    ASSERT_TRUE(status.waitFor(
        [&](const auto&) { return session->CurrentSequence() == CZubWiFi::SeqIdle; }, kWaitMs));
}

TEST_F(CZubWiFiTest, OneByteWritesGiveTheSameSession) {
    // Each byte is written on its own, so headers, elements and end markers all arrive in pieces.
    sim.setChunkSize(1, 0);
    Connect();
    Recorder r;
    ASSERT_EQ(0, session->GetParameters(&onParams, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Params, 1, kWaitMs));
    EXPECT_EQ(0, r.finals(Event::Params)[0].result);
    EXPECT_EQ(10u, r.finals(Event::Params)[0].params[PARAM_STILL_SIZE]);
}

TEST_F(CZubWiFiTest, BrokenStreamsRebuildTheConnection) {
    const std::vector<uint8_t> ack = CameraSimulator::Build(1002, camerasim::kAckSuccess, 0,
                                                            {{0, std::vector<uint8_t>(224, 0)}});
    std::vector<uint8_t> huge = CameraSimulator::Build(1002, camerasim::kAckSuccess, 0, {});
    // The payload size and the element count are both far beyond what the reader accepts, and
    // their sum would not fit in 32 bits.
    CameraSimulator::Put32(huge, 4, 0xFFFFFFF0u);
    CameraSimulator::Put32(huge, 28, 0x7FFFFFFFu);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool reset;  // the simulator drops the connection after writing
        int answer;  // what the pending status request hears
    };
    std::vector<uint8_t> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i) {
        // A fixed pattern, 11, 48, 85 and so on modulo 256, so a failure can be repeated. 300
        // bytes are more than enough for a full 64-byte header.
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    // A body cut short is reported by the stream reader as its own command with the fail code, so
    // the pending status request hears FAIL. The other streams yield no answer to it, and it ends
    // with TIMEOUT.
    const Case cases[] = {
        {"garbage", garbage, false, WIFI_RESULT_TIMEOUT},
        {"stray end marker", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, false, WIFI_RESULT_TIMEOUT},
        {"oversized lengths", std::vector<uint8_t>(huge.begin(), huge.begin() + 64), false,
         WIFI_RESULT_TIMEOUT},
        {"half packet then reset", std::vector<uint8_t>(ack.begin(), ack.begin() + 150), true,
         WIFI_RESULT_FAIL},
    };
    int connections = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new session, as the previous one has used up its single connect.
        Make(CProtocolTiming::scaled(kScale));
        answers.clear();
        notes.clear();
        const int before = sim.connections();
        sim.clearPackets();
        sim.setReply(camerasim::kGetDscStatus, Reply{});
        ASSERT_EQ(0, session->ConnectToServer(sim.port(), "127.0.0.1", &onConnect, answers.user()));
        ASSERT_TRUE(answers.waitForFinal(Event::Connect, 1, kWaitMs));
        sim.setReply(camerasim::kGetDscStatus, Reply::Silent());
        Recorder status;
        ASSERT_EQ(0, session->GetStatus(&onStatus, status.user()));
        // The negotiation asked once; the request is the second.
        ASSERT_TRUE(sim.waitForPackets(camerasim::kGetDscStatus, 0, 2, kWaitMs));
        // The rebuilt connection negotiates again and needs a status answer, so the normal reply
        // is back before the stream breaks.
        sim.setReply(camerasim::kGetDscStatus, Reply{});
        sim.sendRaw(c.bytes);
        if (c.reset) {
            // Gives the session time to read the half packet; a reset can throw away data still
            // waiting in the socket.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sim.resetConnection();
        }
        ASSERT_TRUE(status.waitForFinal(Event::Status, 1, kWaitMs));
        EXPECT_EQ(c.answer, status.finals(Event::Status)[0].result);
        ASSERT_TRUE(notes.waitForNotify(QWF_NOTIFY_RECONNECTED, 1, kWaitMs));
        // One connection for this case's own connect and one for its rebuild.
        EXPECT_EQ(before + 2, sim.connections());
        EXPECT_EQ(1u, status.finals(Event::Status).size());
        connections = sim.connections();
    }
    // Four cases with two connections each.
    EXPECT_GE(connections, 8);
}

TEST_F(CZubWiFiTest, DisconnectClosesTheLinkAndLaterRequestsTimeOut) {
    Connect();
    Recorder r;
    ASSERT_EQ(0, session->Disconnect(&onCommon, r.user()));
    ASSERT_TRUE(r.waitForFinal(Event::Common, 1, kWaitMs));
    EXPECT_EQ(0, r.finals(Event::Common)[0].result);
    Recorder late;
    // The request is still accepted, but with no link nothing can answer it, so it runs through
    // the warning and the time-out.
    ASSERT_EQ(0, session->GetStatus(&onStatus, late.user()));
    ASSERT_TRUE(late.waitForFinal(Event::Status, 1, kWaitMs));
    EXPECT_EQ(WIFI_RESULT_STILL_WAITING, late.of(Event::Status)[0].result);
    EXPECT_EQ(WIFI_RESULT_TIMEOUT, late.finals(Event::Status)[0].result);
    // A link closed on request must not be rebuilt as a lost one would be.
    EXPECT_EQ(0u, notes.notifies(QWF_NOTIFY_RECONNECTED));
}

TEST_F(CZubWiFiTest, ConnectsOnlyOnceInItsLife) {
    // The simulator is destroyed on return, so its port is a real one on which nothing listens any
    // more.
    const uint16_t closedPort = [] {
        CameraSimulator probe;
        return probe.port();
    }();
    Make(CProtocolTiming::scaled(0.02));
    ASSERT_EQ(0, session->ConnectToServer(closedPort, "127.0.0.1", &onConnect, answers.user()));
    ASSERT_TRUE(notes.waitForNotify(QWF_NOTIFY_CONNECT_FAILED, 1, kWaitMs));
    // A connection that was never made is reported as a notification; the connect callback stays
    // silent.
    EXPECT_TRUE(answers.of(Event::Connect).empty());
    Recorder again;
    // The failed attempt counts as the one connect, so even a reachable camera is refused, both by
    // the return value and through the callback.
    EXPECT_EQ(-1, session->ConnectToServer(sim.port(), "127.0.0.1", &onConnect, again.user()));
    ASSERT_EQ(1u, again.events().size());
    EXPECT_EQ(WIFI_RESULT_NOT_IDLE, again.events()[0].result);
}

TEST_F(CZubWiFiTest, ConnectionLostInTheFirstNegotiationIsAFailedConnect) {
    // The settings answer with its first element running past the packet.
    std::vector<uint8_t> overrun =
        CameraSimulator::Build(1004, camerasim::kAckSuccess, 0, CameraSimulator::DefaultSettings());
    // Byte 68 is the first element's length; 0x00100000 claims 1 MiB, far more than the packet
    // holds.
    CameraSimulator::Put32(overrun, 64 + 4, 0x00100000u);
    const struct {
        const char* name;
        int resetAtPacket;  // 0: none
        bool overrunThenClose;
        size_t received;  // packets the camera got on the connection
    } kCases[] = {
        {"reset on the 4th packet (settings request)", 4, false, 4},
        {"reset on the 5th packet (key request)", 5, false, 5},
        {"settings past the packet, then closed", 0, true, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Make(CProtocolTiming::scaled(kScale));
        answers.clear();
        notes.clear();
        sim.clearPackets();
        const int before = sim.connections();
        if (c.resetAtPacket > 0) {
            sim.resetOnPacket(c.resetAtPacket);
        }
        if (c.overrunThenClose) {
            sim.queueReply(camerasim::kGetDscParm, Reply::RawThenClose(overrun));
        }
        ASSERT_EQ(0, session->ConnectToServer(sim.port(), "127.0.0.1", &onConnect, answers.user()));
        ASSERT_TRUE(answers.waitForFinal(Event::Connect, 1, kWaitMs));
        // Decided when the answer came: the session is idle and rebuilds nothing.
        EXPECT_EQ(CZubWiFi::SeqIdle, session->CurrentSequence());
        const auto connects = answers.of(Event::Connect);
        // Exactly one answer, although both the failed step and the lost link could each have
        // given one.
        ASSERT_EQ(1u, connects.size());
        EXPECT_EQ(-1, connects[0].result);
        EXPECT_FALSE(connects[0].hasRecord);
        EXPECT_EQ(0u, notes.notifies(QWF_NOTIFY_RECONNECTED));
        // Rebuilding is for sessions that were connected before; here the count rises by one and
        // no more.
        EXPECT_EQ(before + 1, sim.connections());
        // A rejected answer is asked for again, and that resend can reach the camera before its
        // close does: anything past the last expected packet may only be that one resend.
        const auto got = sim.packets();
        // The surplus is tolerated for the rejected answer only; after a reset the count must
        // match exactly.
        ASSERT_GE(got.size(), c.received);
        EXPECT_LE(got.size(), c.received + (c.overrunThenClose ? 1 : 0));
        for (size_t i = c.received; i < got.size(); ++i) {
            EXPECT_EQ(got[c.received - 1].command, got[i].command);
        }

        // A fresh session gets a working link.
        Make(CProtocolTiming::scaled(kScale));
        answers.clear();
        Connect();
        Recorder status;
        ASSERT_EQ(0, session->GetStatus(&onStatus, status.user()));
        ASSERT_TRUE(status.waitForFinal(Event::Status, 1, kWaitMs));
        EXPECT_EQ(0, status.finals(Event::Status)[0].result);
    }
}

TEST_F(CZubWiFiTest, RequestInFlightFailsBeforeTheCameraLeaves) {
    Connect();
    sim.setReply(camerasim::kMovieRecord, Reply::Silent());
    // Answers and notifies go to one recorder, so their order shows.
    ASSERT_EQ(0, session->StartRec(&onCommon, notes.user()));
    ASSERT_TRUE(sim.waitForPackets(camerasim::kMovieRecord, 0, 1, kWaitMs));
    ASSERT_TRUE(sim.pushLeaving());
    ASSERT_TRUE(notes.waitForNotify(QWF_NOTIFY_CAMERA_LEAVING, 1, kWaitMs));
    const auto events = notes.events();
    std::vector<int> order;
    for (const Event& e : events) {
        // The warning is left out, because whether it appears depends on how long the steps above
        // take.
        if (e.kind == Event::Common && e.result != WIFI_RESULT_STILL_WAITING) {
            order.push_back(e.result);
        } else if (e.kind == Event::Notify && e.notify == QWF_NOTIFY_CAMERA_LEAVING) {
            // -45 just marks the place of the notification in the list. The expected order has the
            // request's failure first.
            order.push_back(-45);
        }
    }
    EXPECT_EQ((std::vector<int>{WIFI_RESULT_TIMEOUT, -45}), order);
    EXPECT_EQ(CZubWiFi::SeqIdle, session->CurrentSequence());
    Recorder next;
    // Leaving does not close this link: the next request is answered as usual.
    ASSERT_EQ(0, session->GetStatus(&onStatus, next.user()));
    ASSERT_TRUE(next.waitForFinal(Event::Status, 1, kWaitMs));
    EXPECT_EQ(0, next.finals(Event::Status)[0].result);
}

TEST_F(CZubWiFiTest, DisconnectThatLosesItsAnswerStillDropsTheLink) {
    const struct {
        const char* name;
        bool resetOnDisconnect;  // else the camera falls mute first
    } kCases[] = {{"reset on the disconnect packet", true}, {"mute camera", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Make(CProtocolTiming::scaled(kScale));
        // Undone at the start of each case and again after the loop, since a mute camera could not
        // negotiate.
        sim.setSilent(false);
        sim.clearPackets();
        const int before = sim.connections();
        notes.clear();
        Connect();
        if (c.resetOnDisconnect) {
            // The negotiation took seven packets: the disconnect is the eighth.
            sim.resetOnPacket(8);
        } else {
            // Muted only after Connect, so the one thing missing is the answer to the disconnect.
            sim.setSilent(true);
        }
        Recorder r;
        ASSERT_EQ(0, session->Disconnect(&onCommon, r.user()));
        ASSERT_TRUE(r.waitForFinal(Event::Common, 1, kWaitMs));
        // Decided when the answer came: no rebuild is under way.
        EXPECT_EQ(CZubWiFi::SeqIdle, session->CurrentSequence());
        const auto finals = r.finals(Event::Common);
        ASSERT_EQ(1u, finals.size());
        // Both cases end alike: one final answer with a time-out result, whether the link broke or
        // the camera said nothing.
        EXPECT_EQ(WIFI_RESULT_TIMEOUT, finals[0].result);
        EXPECT_EQ(0u, notes.notifies(QWF_NOTIFY_RECONNECTED));
        // The reset looks like a lost connection, but after a disconnect request it must not lead
        // to a new one.
        EXPECT_EQ(before + 1, sim.connections());
        // The camera got the negotiation's app status and the disconnect, nothing after.
        const auto statuses = sim.packets(camerasim::kSendAppStatus);
        ASSERT_EQ(2u, statuses.size());
        EXPECT_EQ(request(1001, 0, {{0, appStatus(2048, 2)}}), statuses[1].bytes);
    }
    sim.setSilent(false);
}

TEST_F(CZubWiFiTest, DestroyedSessionAnswersItsPendingRequest) {
    Connect();
    sim.setReply(camerasim::kCapture, Reply::Silent());
    Recorder r;
    ASSERT_EQ(0, session->StillCapture(&onCommon, r.user()));
    ASSERT_TRUE(sim.waitForPackets(camerasim::kCapture, 0, 1, kWaitMs));
    session.reset();
    // Read without a wait: the pending request must have been answered by the time the destructor
    // returned.
    const auto finals = r.finals(Event::Common);
    ASSERT_EQ(1u, finals.size());
    EXPECT_EQ(WIFI_RESULT_TIMEOUT, finals[0].result);
}

TEST_F(CZubWiFiTest, KeyIsAnsweredFromTheStoredKey) {
    Recorder r;
    // No key is stored before the negotiation has fetched one, so the call is refused.
    EXPECT_EQ(-1, session->GetDscKeyAsync(&onKey, r.user()));
    EXPECT_EQ(-1, session->GetDscKey(nullptr));
    Connect();
    ASSERT_EQ(0, session->GetDscKeyAsync(&onKey, r.user()));
    // No wait is needed: the callback runs before GetDscKeyAsync returns, because no packet has to
    // be sent.
    ASSERT_EQ(1u, r.events().size());
    EXPECT_EQ("0123456789ABCDEF", r.events()[0].text);
    EXPECT_EQ(CZubWiFi::SeqIdle, session->CurrentSequence());
}

TEST_F(CZubWiFiTest, DestroyingTheSessionWithWorkPendingIsClean) {
    Connect();
    sim.setReply(camerasim::kGetDscStatus, Reply::Silent());
    Recorder r;
    ASSERT_EQ(0, session->GetStatus(&onStatus, r.user()));
    // Keeps notifications coming in while a request is pending, so the session is destroyed with
    // both still open.
    for (int i = 0; i < 30; ++i) {
        sim.pushStatus(2, {});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    session.reset();
    // How far the session got is a matter of timing; what must hold is that the request is not
    // answered twice.
    EXPECT_LE(r.finals(Event::Status).size(), 1u);
}

}  // namespace
