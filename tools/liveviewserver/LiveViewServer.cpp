/*
 * One accept loop takes loopback connections and gives each its own thread, which reads a request,
 * asks the responder for a Reply, sends it in paced pieces and then drains the socket. A
 * connection's index ties its thread to its slot in received_, which the mutex guards together
 * with the thread list. The byte written to the stop pipe is never read back, so the pipe stays
 * readable and wakes each poll that watches it; stop() needs this to join the threads before it
 * closes the pipe.
 */
#include "liveviewserver/LiveViewServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace liveviewserver {
namespace {

// Checked before each read of up to 4096 bytes, so a request without a blank line can reach 16383
// + 4096 = 20479 bytes before it goes to the responder as it stands.
constexpr size_t kMaxRequestBytes = 16384;

}  // namespace

LiveViewServer::~LiveViewServer() { stop(); }

platform::Status LiveViewServer::listenOn(int backlog) {
    if (listenFd_ >= 0) {
        return platform::Status::Error("server already started");
    }
    if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        return platform::Status::Error("pipe failed");
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return platform::Status::Error("socket failed");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname() then overwrites addr with the real
    // one.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, backlog) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // The text is built before stop(), whose close calls may change errno.
        std::string message = std::string("listen failed: ") + std::strerror(errno);
        stop();
        return platform::Status::Error(message);
    }
    port_ = ntohs(addr.sin_port);
    return platform::Status::Ok();
}

platform::Status LiveViewServer::start(Responder responder) {
    responder_ = std::move(responder);
    platform::Status status = listenOn(16);
    if (!status) {
        return status;
    }
    // The thread starts last, when the responder, listener and pipe are set, so it reads them
    // without a lock.
    acceptor_ = std::thread([this] { acceptLoop(); });
    return status;
}

platform::Status LiveViewServer::startUnanswered() {
    // A backlog of 0 keeps the accept queue as short as the system allows, so few fillers are
    // needed.
    platform::Status status = listenOn(0);
    if (!status) {
        return status;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port_);
    // Connect fillers until one stays pending: the accept queue is then full.
    for (int i = 0; i < 64; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            break;
        }
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            continue;
        }
        if (errno != EINPROGRESS) {
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        // No answer within 100 ms means the handshake is stuck behind a full queue. A filler that
        // becomes ready sooner was settled, so the loop tries another.
        if (::poll(&p, 1, 100) == 0) {
            return platform::Status::Ok();
        }
    }
    return platform::Status::Error("could not fill the backlog");
}

// Calling this again is harmless, since the descriptors are then -1 and the lists empty. It must
// not run on a connection thread, which would have to join itself.
void LiveViewServer::stop() {
    if (stopPipe_[1] >= 0) {
        const char byte = 1;
        (void)!::write(stopPipe_[1], &byte, 1);
    }
    // The acceptor goes first, so no connection thread can be added after the list is swapped out.
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The threads are joined without the lock, because serve() takes the same mutex to record
        // data and would deadlock.
        connections.swap(connections_);
    }
    for (auto& t : connections) {
        t.join();
    }
    for (int fd : fillers_) {
        ::close(fd);
    }
    fillers_.clear();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    for (int& fd : stopPipe_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

// Counts every connection accepted so far, closed ones included.
int LiveViewServer::connectionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(received_.size());
}

std::vector<std::string> LiveViewServer::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// Returns false if the limit passes first. A counted connection has been accepted, but its request
// may not have arrived yet.
bool LiveViewServer::waitForConnections(int count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit,
                             [&] { return static_cast<int>(received_.size()) >= count; });
}

void LiveViewServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Without this, small writes could be held back and merged, which would blur the reply's
        // splits and pauses.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The slot and its thread are added under one lock, so indexes follow accept order and
        // stop() sees a consistent list.
        std::lock_guard<std::mutex> lock(mutex_);
        int index = static_cast<int>(received_.size());
        received_.emplace_back();
        connections_.emplace_back([this, fd, index] { serve(fd, index); });
        changed_.notify_all();
    }
}

void LiveViewServer::serve(int fd, int index) {
    auto record = [&](const char* data, size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The slot is looked up under the lock each time, since a new connection may move the
        // vector's strings.
        received_[index].append(data, size);
    };
    // Returns false when stopped or the peer went away.
    auto readSome = [&](int timeoutMs) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        int n = ::poll(fds, 2, timeoutMs);
        if (n <= 0 || fds[1].revents != 0) {
            return false;
        }
        char chunk[4096];
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        record(chunk, static_cast<size_t>(got));
        return true;
    };

    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
        if (!readSome(3000)) {
            ::close(fd);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        request = received_[index];
    }

    // Without a responder the reply is empty: nothing is sent and the sending side is shut.
    Reply reply = responder_ ? responder_(index, request) : Reply{};
    std::vector<size_t> cuts = reply.splits;
    std::sort(cuts.begin(), cuts.end());
    size_t offset = 0;
    bool alive = true;
    size_t writeIndex = 0;
    while (alive && offset < reply.bytes.size()) {
        if (reply.beforeWrite) {
            reply.beforeWrite(writeIndex);
        }
        ++writeIndex;
        size_t end = reply.bytes.size();
        if (reply.chunkBytes > 0) {
            end = std::min(end, offset + reply.chunkBytes);
        }
        // Only a cut strictly past the offset counts, so no write is empty. With 10 bytes, a cut
        // at 4 and chunks of 3, the writes cover 0-3, 3-4, 4-7 and 7-10.
        auto next = std::upper_bound(cuts.begin(), cuts.end(), offset);
        if (next != cuts.end()) {
            end = std::min(end, *next);
        }
        ssize_t n = ::send(fd, reply.bytes.data() + offset, end - offset, MSG_NOSIGNAL);
        if (n <= 0) {
            alive = false;
            break;
        }
        // After a partial send the rest goes out as a further write with its own index.
        offset += static_cast<size_t>(n);
        if (reply.pause.count() > 0 && offset < reply.bytes.size()) {
            std::this_thread::sleep_for(reply.pause);
        }
        pollfd stopped{stopPipe_[0], POLLIN, 0};
        if (::poll(&stopped, 1, 0) > 0) {
            alive = false;
        }
    }
    // The endless part waits on the stop pipe too, so stop() never waits for a client that
    // stopped reading.
    const auto stoppedWithin = [&](std::chrono::microseconds wait) {
        pollfd stopped{stopPipe_[0], POLLIN, 0};
        // Rounds down to whole milliseconds: 1500 µs waits 1 ms, and less than 1000 µs only checks
        // the pipe.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        return ::poll(&stopped, 1, static_cast<int>(ms)) > 0;
    };
    const auto sendAll = [&](const std::string& piece) {
        for (size_t done = 0; done < piece.size();) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0) {
                return false;
            }
            const ssize_t n =
                ::send(fd, piece.data() + done, piece.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    };
    for (size_t index = 0; alive && reply.more; ++index) {
        const std::shared_ptr<const std::string> piece = reply.more(index);
        if (!piece || piece->empty()) {
            break;  // the stream ends: the connection is held or shut as below
        }
        if (stoppedWithin(reply.pause) || !sendAll(*piece)) {
            alive = false;
        }
    }
    // Only the sending side closes, so the client sees the end of the reply while its own bytes
    // are still read, until it has been silent for 1000 ms. A held connection waits without limit.
    if (alive && !reply.holdOpen) {
        ::shutdown(fd, SHUT_WR);
    }
    // Keep reading what the client still says (a stop request) until it closes.
    while (alive && readSome(reply.holdOpen ? -1 : 1000)) {
    }
    ::close(fd);
}

}  // namespace liveviewserver
