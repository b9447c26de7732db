#pragma once
// A simulated camera for tests: a scriptable TCP peer on 127.0.0.1 (port chosen by the system)
// that speaks the camera control protocol's wire format. It records every packet it receives
// and answers each request as a well-behaved camera would, unless a script says otherwise:
// answer with another code, after a delay, or not at all; ask for the device name; push
// heartbeats and status, system and parameter-change notifications; reset the connection (at
// once, or when a connection's Nth packet arrives); leave; answer raw bytes and then close;
// write in chunks of any size (1 byte, say) to exercise stream reassembly.
// Written from the wire format alone: it shares no code with the program's protocol stack.
// Thread-safe: scripts and pushes may come from any thread; one connection is served at a time,
// and a reset one is followed by the next connection.

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace camerasim {

// Command ids and codes the simulator speaks (values of the wire format).
enum : uint32_t {
    kSendAppStatus = 1001,
    kGetDscStatus = 1002,
    kSendDateTime = 1003,
    kGetDscParm = 1004,
    kSetDscParm = 1005,
    kCapture = 1007,
    kMovieRecord = 1008,
    kLiveStream = 1009,
    kDelFile = 1013,
    kGetDscKey = 1020,
    kGetPrivateProfile = 1022,
    kSetPrivateProfile = 1023,
    kGetUpdateFwInfor = 1029,
    kGetMobileDevName = 2001,
    kGetMobileHeartbeat = 2002,
    kNotifyParaChange = 3001,
    kNotifyStatus = 3002,
    kNotifySystemMsg = 3003,
};
enum : uint32_t {
    kSynRequest = 0x80000001,
    kSynHeartbeat = 0x80000002,
    kSynNotify = 0x80000003,
    kAckResponse = 0x80001001,
    kAckSuccess = 0x80001002,
    kAckBusy = 0x80001003,
    kAckFail = 0x80001004,
    kAckSessionOk = 0x80002001,
};

struct Element {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
};

// One packet as the simulator received it.
struct Packet {
    uint32_t version = 0;
    uint32_t payloadLength = 0;
    uint32_t command = 0;
    uint32_t code = 0;
    uint32_t argument = 0;
    uint32_t word5 = 0;  // constant 1
    uint32_t word6 = 0;  // constant 0
    uint32_t elementCount = 0;
    struct Descriptor {
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t type = 0;
    };
    std::vector<Descriptor> descriptors;
    std::vector<Element> elements;  // cut from the element data by the descriptors
    std::vector<uint8_t> bytes;     // every byte of the packet, end marker included
    int connection = 0;             // 1 for the first connection accepted, and so on
};

// How to answer a request.
struct Reply {
    bool silent = false;          // answer nothing
    uint32_t code = kAckSuccess;  // the acknowledgement code
    uint32_t argument = 0;
    std::vector<Element> elements;
    bool defaultElements = true;  // with no elements given, send the camera's usual ones
    int delayMs = 0;
    std::vector<uint8_t> raw;  // sent as they stand instead of a built answer, when not empty
    bool closeAfter = false;   // close the connection once the answer is written

    static Reply Silent() {
        Reply r;
        r.silent = true;
        return r;
    }
    static Reply Code(uint32_t code) {
        Reply r;
        r.code = code;
        return r;
    }
    static Reply Delayed(int ms) {
        Reply r;
        r.delayMs = ms;
        return r;
    }
    static Reply RawThenClose(std::vector<uint8_t> bytes) {
        Reply r;
        r.raw = std::move(bytes);
        r.closeAfter = true;
        return r;
    }
};

// The system message of a camera that is leaving the network.
inline constexpr uint32_t kSystemMsgLeaving = 0x9000001A;

// Fields of the status element the tests care about; the rest is zero.
struct Status {
    std::string version = "0.0.33";
    uint32_t opMode = 8;
    uint32_t battery = 3;
    uint32_t remCap = 100;
    int32_t totalRec = 0;
};

class CameraSimulator {
public:
    CameraSimulator();
    ~CameraSimulator();
    CameraSimulator(const CameraSimulator&) = delete;
    CameraSimulator& operator=(const CameraSimulator&) = delete;

    uint16_t port() const { return port_; }

    // ---- script ----
    // Every later request of that command is answered so.
    void setReply(uint32_t command, Reply reply);
    // Only the next request of that command (before any setReply) is answered so.
    void queueReply(uint32_t command, Reply reply);
    // Answer nothing at all (heartbeats and device-name requests are never sent on their own).
    void setSilent(bool silent);
    // After acknowledging the first app status of a connection, ask for the device name (on).
    void setAskDeviceName(bool ask);
    // Write every outgoing packet in chunks of this many bytes (0: whole), pausing between them.
    void setChunkSize(size_t bytes, int pauseUs = 200);
    void setStatus(const Status& status);
    void setSettings(std::vector<Element> settings);
    void setKey(const std::string& key);
    void setProfile(const std::string& ssid, const std::string& password, int32_t powerSaveSec);
    void setFirmware(const std::string& version, uint64_t freeBytes);
    // Called on the simulator's reader thread for every request it answered, with the code of
    // the answer, once the answer is queued and no lock of the simulator is held: a peer acts
    // on it as the camera does (a notification pushed, the card changed).
    using RequestObserver = std::function<void(const Packet& request, uint32_t answerCode)>;
    void setRequestObserver(RequestObserver observer);

    // ---- pushes to the current connection (false when there is none) ----
    bool sendHeartbeat();
    bool askDeviceName();
    // A delay puts the push that much after what is queued now (a camera's own pace).
    bool pushStatus(uint32_t para, const Status& status, int delayMs = 0);
    bool pushSystemMessage(uint32_t msg, int delayMs = 0);
    bool pushParamChange(uint32_t para, const std::vector<Element>& settings);
    bool sendPacket(uint32_t command, uint32_t code, uint32_t argument,
                    const std::vector<Element>& elements);
    bool sendRaw(std::vector<uint8_t> bytes);
    // Closes the connection with a reset; the next connection is accepted afterwards.
    void resetConnection();
    // Resets the connection, once, as soon as one connection has received its nth packet
    // (counted from 1 for each connection, heartbeat answers left out; the packet is recorded
    // but not answered).
    void resetOnPacket(int n);
    // The camera announces that it leaves the network.
    bool pushLeaving();

    // ---- what was received ----
    std::vector<Packet> packets() const;
    // Packets of one command (and code, when not 0), in arrival order.
    std::vector<Packet> packets(uint32_t command, uint32_t code = 0) const;
    // Waits until at least count packets of that command (and code) have arrived.
    bool waitForPackets(uint32_t command, uint32_t code, size_t count, int timeoutMs) const;
    bool waitForConnections(int count, int timeoutMs) const;
    int connections() const;
    // Malformed input from the program, one line per problem.
    std::vector<std::string> errors() const;
    void clearPackets();

    // ---- wire helpers ----
    static std::vector<uint8_t> Build(uint32_t command, uint32_t code, uint32_t argument,
                                      const std::vector<Element>& elements);
    static std::vector<uint8_t> StatusElement(const Status& status);
    // The camera's usual settings answer: a few setting elements with known values.
    static std::vector<Element> DefaultSettings();
    static void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
    static void Put64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value);
    static uint32_t Get32(const std::vector<uint8_t>& bytes, size_t offset);

private:
    struct Write {
        std::chrono::steady_clock::time_point due;
        uint64_t order;
        int connection;
        std::vector<uint8_t> bytes;
        bool close = false;  // shut the connection down after writing
    };

    void ReaderLoop();
    void WriterLoop();
    bool ServeConnection(int fd);
    // False when the connection is to be reset at once.
    bool Handle(Packet packet);
    std::vector<Element> DefaultElements(uint32_t command) const;
    bool Enqueue(std::vector<uint8_t> bytes, int delayMs, bool close = false);
    void CloseCurrent(bool reset);

    int listenFd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;

    std::mutex connMutex_;      // held while writing to or closing the connection; before mutex_
    mutable std::mutex mutex_;  // guards everything below
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    int connectionFd_ = -1;
    int connectionCount_ = 0;
    bool resetRequested_ = false;
    bool silent_ = false;
    bool askDeviceName_ = true;
    size_t chunkSize_ = 0;
    int chunkPauseUs_ = 200;
    RequestObserver observer_;
    std::map<uint32_t, Reply> replies_;
    std::map<uint32_t, std::deque<Reply>> queued_;
    std::vector<Packet> packets_;
    std::vector<std::string> errors_;
    std::vector<uint8_t> status_;
    std::vector<Element> settings_;
    std::vector<uint8_t> key_;
    std::vector<uint8_t> profile_;
    std::vector<uint8_t> firmware_;
    std::vector<Write> writes_;
    uint64_t writeOrder_ = 0;
    bool deviceNameAsked_ = false;  // for the current connection
    int connectionPackets_ = 0;     // received on the current connection
    int resetAtPacket_ = 0;         // 0: no reset planned

    std::thread reader_;
    std::thread writer_;
};

}  // namespace camerasim
