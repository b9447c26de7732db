/*
 * Connects to the camera over non-blocking TCP and moves bytes both ways, with poll supplying the
 * time limits. Open must succeed before data can be sent or received; Send and receive try the
 * system call first and go to wait only when it would block. fd_ is -1 while closed, so Close may
 * be called repeatedly.
 */
#include "camera/liveview/DVSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace camera {

DVSocket::DVSocket(int product, bool audio, int abortFd, const std::atomic<bool>* disableTimeout)
    : product_(product), audio_(audio), abortFd_(abortFd), disableTimeout_(disableTimeout) {}

DVSocket::~DVSocket() {
    Close();
}

void DVSocket::setLog(RepeatedLog* log) {
    log_ = log != nullptr ? log : &RepeatedLog::passThrough();
}

void DVSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

DVSocket::Ready DVSocket::wait(short events, int timeoutMs) {
    pollfd fds[2] = {{fd_, events, 0}, {abortFd_, POLLIN, 0}};
    for (;;) {
        // A signal restarts the poll with the full time limit. Without an abort descriptor only
        // the first entry is passed.
        int n = ::poll(fds, abortFd_ >= 0 ? 2 : 1, timeoutMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            log_->line("Wait Event : Socket error.");
            return Ready::Error;
        }
        if (n == 0) {
            log_->line("Wait Event : timeout occur.");
            return Ready::Timeout;
        }
        // Looked at before the socket, so a stop wins over data that arrived together with it. The
        // abort byte is not read here, so it stays to end later waits too.
        if (abortFd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            log_->line("Abort.");
            return Ready::Aborted;
        }
        if ((fds[0].revents & events) != 0) {
            return Ready::Ok;
        }
        // Error or hang-up without the awaited readiness.
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            if ((events & POLLIN) != 0 && (fds[0].revents & POLLHUP) != 0) {
                return Ready::Ok;  // the read reports the end of the stream
            }
            log_->line("Wait Event : Socket error.");
            return Ready::Error;
        }
    }
}

bool DVSocket::Open(const std::string& address, uint16_t port) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        log_->line("Socket Error");
        return false;
    }
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    int error = 0;
    if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
        error = EINVAL;
    } else if (::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            Ready ready = wait(POLLOUT, kConnectWaitMs);
            error = ready == Ready::Timeout ? ETIMEDOUT : ready == Ready::Aborted ? ECANCELED : 0;
            // Writable only means the attempt is over. SO_ERROR tells how it ended, 0 when
            // connected or, for instance, ECONNREFUSED, so an Error from wait is looked up here as
            // well.
            if (ready == Ready::Ok || ready == Ready::Error) {
                socklen_t len = sizeof error;
                if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) {
                    error = errno;
                }
            }
        }
    }
    if (error != 0) {
        log_->format("Connect error[%d]", error);
        Close();
        log_->line("open error.");
        return false;
    }
    log_->line("Connect Success.");
    return true;
}

bool DVSocket::Send(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    // The kernel may take less than asked: if 600 of 1000 bytes go, the next round sends 400 from
    // offset 600. When false is returned, part of the data may already be out.
    while (sent < size) {
        if (fd_ < 0) {
            return false;
        }
        // MSG_NOSIGNAL makes a broken connection an EPIPE error instead of a SIGPIPE that could
        // end the process.
        ssize_t n = ::send(fd_, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait(POLLOUT, kSendWaitMs) != Ready::Ok) {
                log_->line("Send:: error.");
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

ByteSource::Result DVSocket::receive(uint8_t* data, size_t capacity, size_t& count) {
    count = 0;
    if (fd_ < 0) {
        return Result::Error;
    }
    for (;;) {
        // capacity must not be 0: recv would then answer 0, which reads as Closed.
        ssize_t n = ::recv(fd_, data, capacity, 0);
        if (n > 0) {
            count = static_cast<size_t>(n);
            return Result::Ok;
        }
        if (n == 0) {
            return Result::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            log_->format("Recv:: error(%d)", errno);
            return Result::Error;
        }
        // The flag counts only for product 2 and is read anew before each wait, so a change does
        // not touch a wait already running. With -1 poll has no time limit, and the abort
        // descriptor can still end it.
        const bool unlimited =
            product_ == 2 && disableTimeout_ != nullptr && disableTimeout_->load();
        Ready ready = wait(POLLIN, unlimited ? -1 : kReceiveWaitMs);
        if (ready != Ready::Ok) {
            log_->line("Recv:: error.");
            return ready == Ready::Timeout   ? Result::Timeout
                   : ready == Ready::Aborted ? Result::Aborted
                                             : Result::Error;
        }
    }
}

}  // namespace camera
