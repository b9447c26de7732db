/*
 * Opens the camera's control connection and runs a packet receiver on it. Open makes a limited
 * number of connect attempts, sets the socket options and starts a CPacketRX on the descriptor;
 * Send writes to that same descriptor, and Close takes both down. rxLock_ guards receiver_, which
 * the heartbeat calls look up and leave alone when there is none.
 */
#include "camera/protocol/CControlSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "camera/protocol/CPacketSender.h"
#include "platform/Log.h"

namespace {

void setTimeout(int fd, int option, long ms) {
    timeval tv{};
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000. A value of 0
    // would mean no time-out at all to the socket.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

CControlSocket::CControlSocket(CThread* owner, const CProtocolTiming& timing)
    : owner_(owner), timing_(timing) {}

CControlSocket::~CControlSocket() {
    Close();
}

int CControlSocket::Connect(const char* address, uint16_t port) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    const bool addressOk = inet_pton(AF_INET, address, &to.sin_addr) == 1;
    if (!addressOk) {
        platform::Log::format("camera address \"%s\" is not an IPv4 address", address);
    }
    int fd = -1;
    // A bad address skips the loop and returns -1. Each attempt uses a fresh socket, because one
    // whose connect failed cannot be relied on for another try.
    for (int attempt = 0; addressOk && attempt < timing_.connectAttempts; ++attempt) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            platform::Log::line("create socket fail\r");
            break;
        }
        // Non-blocking, so that poll limits the wait to connectWaitMs instead of the system's much
        // longer connect time-out.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        bool connected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        if (!connected && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, static_cast<int>(timing_.connectWaitMs)) == 1) {
                // Writable is not enough: a refused connect is writable too.
                int error = 0;
                socklen_t length = sizeof error;
                connected =
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        if (connected) {
            break;
        }
        close(fd);
        fd = -1;
        if (attempt + 1 == timing_.connectAttempts) {
            platform::Log::format("cannot connect to %s:%u", address, static_cast<unsigned>(port));
        }
    }
    return fd;
}

void CControlSocket::SetOptions(int fd, long timeoutMs) {
    // Back to blocking mode: the send and receive time-outs set below have no effect on a
    // non-blocking socket.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int on = 1;
    // Small packets go out at once instead of being held back to be joined with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setTimeout(fd, SO_SNDTIMEO, timeoutMs);
    setTimeout(fd, SO_RCVTIMEO, timeoutMs);
    const int bufferBytes = 1200;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    // Linger on with zero seconds makes close drop unsent data and reset the connection, so it
    // neither blocks nor leaves the port in TIME_WAIT.
    const linger lingerOff{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingerOff, sizeof lingerOff);
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

bool CControlSocket::Open(const char* address, uint16_t port) {
    const int fd = Connect(address, port);
    if (fd < 0) {
        return false;
    }
    SetOptions(fd, timing_.socketTimeoutMs);
    socket_ = fd;
    // Held until the new receiver has started, so a heartbeat call from elsewhere sees either no
    // receiver or a started one.
    std::lock_guard<std::mutex> lock(rxLock_);
    if (receiver_) {
        platform::Log::line("delete m_pPacketRX\r");
        receiver_.reset();
    }
    platform::Log::line("restart m_pPacketRX\r");
    receiver_ = std::make_unique<CPacketRX>(owner_, fd, timing_);
    receiver_->Start();
    return true;
}

void CControlSocket::Close() {
    std::unique_ptr<CPacketRX> receiver;
    {
        // Only the move happens under the lock. Stopping and joining follow outside it, so a
        // thread calling StartHBTimer or StopHBTimer meanwhile finds no receiver and returns
        // instead of waiting for the join.
        std::lock_guard<std::mutex> lock(rxLock_);
        receiver = std::move(receiver_);
    }
    // Stop first (so the receiver reports nothing more), wake its blocking read by shutting the
    // socket down, join it, and only then free the descriptor it was reading.
    if (receiver) {
        receiver->Stop();
    }
    if (socket_ >= 0) {
        shutdown(socket_, SHUT_RDWR);
    }
    receiver.reset();
    if (socket_ >= 0) {
        close(socket_);
        // Marks the descriptor as gone, so a second Close, such as the destructor's, does not
        // close a number the system may have reused.
        socket_ = -1;
    }
}

int CControlSocket::Send(const CPacketPacker& packer) const {
    return CPacketSender::Send(socket_, packer);
}

void CControlSocket::StartHBTimer() {
    std::lock_guard<std::mutex> lock(rxLock_);
    if (receiver_) {
        receiver_->StartHBTimer();
    }
}

void CControlSocket::StopHBTimer() {
    std::lock_guard<std::mutex> lock(rxLock_);
    if (receiver_) {
        receiver_->StopHBTimer();
    }
}
