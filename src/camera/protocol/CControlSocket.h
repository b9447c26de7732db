#pragma once
// The session's TCP control connection and its receiver: connects with the protocol's attempts
// and waits, sets the socket's options, starts the receiver that reports each packet to the
// session, sends built packets, and closes in the order that lets the receiver end cleanly.
// Thread rule: open, close, send and the descriptor belong to the session thread; the heartbeat
// start and stop may come from any thread (the receiver is under rxLock_).

#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/protocol/CPacketRX.h"
#include "camera/protocol/CProtocolTiming.h"

class CPacketPacker;
class CThread;

class CControlSocket {
public:
    CControlSocket(CThread* owner, const CProtocolTiming& timing);
    ~CControlSocket();
    CControlSocket(const CControlSocket&) = delete;
    CControlSocket& operator=(const CControlSocket&) = delete;

    // Connects and starts the receiver; false (logged) when no attempt connected.
    bool Open(const char* address, uint16_t port);
    // Stops and joins the receiver, then frees the descriptor it was reading.
    void Close();
    bool IsOpen() const { return socket_ >= 0; }
    int Descriptor() const { return socket_; }
    // 0 when the packet went out; otherwise the error number (EBADF when closed).
    int Send(const CPacketPacker& packer) const;

    void StartHBTimer();
    void StopHBTimer();

private:
    // A connected descriptor, or -1.
    int Connect(const char* address, uint16_t port) const;
    static void SetOptions(int fd, long timeoutMs);

    CThread* const owner_;
    const CProtocolTiming timing_;

    std::mutex rxLock_;  // guards receiver_ against the heartbeat start/stop of other threads
    std::unique_ptr<CPacketRX> receiver_;

    // session thread only
    int socket_ = -1;
};
