/*
 * Runs a read loop as a chain of messages to itself: Initialized posts id 0, each ReadStep handles
 * at most one packet and posts id 0 again, so other messages get their turn between packets.
 * Results go to the owner through PostToOwner. A failed read posts kConnectionFailed and queues no
 * further step, which ends the chain.
 */
#include "camera/protocol/CPacketRX.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "camera/protocol/CPacketStreamReader.h"
#include "platform/Log.h"

CPacketRX::CPacketRX(CThread* owner, int socket, const CProtocolTiming& timing)
    : CThread("PacketRX"),
      owner_(owner),
      socket_(socket),
      timing_(timing),
      timer_(std::make_unique<CHBTimer>(this, timing)) {
    timer_->Start();
}

// The receiver is ended before its timer is freed, because ReadStep posts to timer_.
CPacketRX::~CPacketRX() {
    Terminate();
    timer_.reset();
}

void CPacketRX::StartHBTimer() {
    // The restarted thread posts its own first tick; one tick chain keeps one loss report.
    timer_->Start();
    timer_->PostMsg(CHBTimer::kReset);
}

void CPacketRX::StopHBTimer() {
    timer_->Terminate();
}

void CPacketRX::Initialized() {
    PostToOwner(kStarted);
    PostMsg(int64_t{0});
}

void CPacketRX::DispatchMsg(const CMsg* msg) {
    if (msg->id == 0) {
        ReadStep();
    } else if (msg->id == 1) {
        PostToOwner(kHeartbeatLost);
    }
}

void CPacketRX::PostToOwner(int64_t id, uint64_t p1, uint64_t p2, uint64_t p3, uint64_t p4) {
    if (!IsRunning()) {
        return;
    }
    owner_->PostMsg(id, p1, p2, p3, p4);
}

void CPacketRX::ReadStep() {
    pollfd pfd{socket_, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(timing_.receivePollMs));
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        PostMsg(int64_t{0});
        return;
    }
    if (ready < 0 || (pfd.revents & POLLNVAL) != 0) {
        platform::Log::format("[0]SOCK_ERR(%d) %s:%d\r\n", errno, "select", __LINE__);
        // Posted before Stop, since PostToOwner drops messages once the thread is no longer
        // running.
        PostToOwner(kConnectionFailed);
        Stop();
        return;
    }
    const int fd = socket_;
    CPacketStreamReader::Result r = CPacketStreamReader::ReadPacket(
        [fd](uint8_t* buffer, size_t length) { return recv(fd, buffer, length, 0); });
    if (r.headerRead) {
        timer_->PostMsg(CHBTimer::kReset);
    }
    switch (r.report) {
        case CPacketStreamReader::Report::DeviceName:
            PostToOwner(kDeviceName);
            break;
        case CPacketStreamReader::Report::Heartbeat:
            PostToOwner(kHeartbeat);
            break;
        case CPacketStreamReader::Report::Packet: {
            // Empty means no element data, or a body that failed to arrive and was turned into
            // ACK_FAIL; the owner gets a null buffer and size 0.
            if (r.packet.empty()) {
                PostToOwner(kPacket, r.command, r.code, 0, 0);
                break;
            }
            // Read before the move, which leaves r.packet without its bytes.
            const size_t size = r.packet.size();
            auto* buffer = new std::vector<uint8_t>(std::move(r.packet));
            // Ownership passes to the owner only if PostMsg accepts the message; otherwise the
            // buffer is freed here.
            if (!IsRunning() || !owner_->PostMsg(kPacket, r.command, r.code,
                                                 reinterpret_cast<uint64_t>(buffer), size)) {
                delete buffer;
            }
            break;
        }
        case CPacketStreamReader::Report::None:
            break;
    }
    if (!r.ok) {
        PostToOwner(kConnectionFailed);
        return;
    }
    PostMsg(int64_t{0});
}
