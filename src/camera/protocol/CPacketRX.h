#pragma once
// Receiver of one control connection: cuts the socket's byte stream into packets and reports
// each to its owner (the session) as a message; owns the connection's heartbeat timer.
// Messages to the owner: 1 started, 2 connection failed, 4 heartbeat, 5 packet (command, code,
// std::vector<uint8_t>* owned by the receiver of the message or null, size), 6 device-name
// request, 7 heartbeat lost. Nothing is posted once Stop has been called.
// Thread rule: a CThread; the socket is read only here. Start/Stop of the heartbeat timer may be
// called from one other thread at a time.

#include <cstdint>
#include <memory>

#include "camera/protocol/CHBTimer.h"
#include "camera/protocol/CProtocolTiming.h"
#include "camera/protocol/CThread.h"

class CPacketRX : public CThread {
public:
    enum OwnerMessage : int64_t {
        kStarted = 1,
        kConnectionFailed = 2,
        kHeartbeat = 4,
        kPacket = 5,
        kDeviceName = 6,
        kHeartbeatLost = 7,
    };

    CPacketRX(CThread* owner, int socket, const CProtocolTiming& timing);
    ~CPacketRX() override;

    void StartHBTimer();
    void StopHBTimer();

protected:
    void Initialized() override;
    void DispatchMsg(const CMsg* msg) override;

private:
    void ReadStep();
    void PostToOwner(int64_t id, uint64_t p1 = 0, uint64_t p2 = 0, uint64_t p3 = 0,
                     uint64_t p4 = 0);

    CThread* const owner_;
    const int socket_;
    const CProtocolTiming timing_;
    std::unique_ptr<CHBTimer> timer_;
};
