#pragma once
// A loopback HTTP peer that plays a camera's live-view side for tests: it listens on
// 127.0.0.1 at a port of the system's choosing, reads each request and answers with the bytes
// its responder gives for that connection, written whole, in fixed chunks or split at chosen
// offsets, and then closes or holds the connection open until stopped. It can also stand as a
// listener whose backlog is full, so that connects to it hang.
// Thread-safe; the responder runs on the connection threads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Status.h"

namespace liveviewserver {

struct Reply {
    std::string bytes;
    std::vector<size_t> splits;  // a write ends before each of these offsets
    size_t chunkBytes = 0;       // when set, no write is longer than this
    std::chrono::microseconds pause{0};  // between writes, not after the last
    bool holdOpen = false;       // keep the connection until the peer closes or stop()
    // Called before each write with its index; lets a test pace writes to what has arrived.
    std::function<void(size_t writeIndex)> beforeWrite;
    // A stream without end: once the bytes above are out, each answer is written whole after
    // the pause, until one is null or empty, stop() or the client goes.
    std::function<std::shared_ptr<const std::string>(size_t index)> more;
};

class LiveViewServer {
public:
    using Responder = std::function<Reply(int connectionIndex, const std::string& request)>;

    LiveViewServer() = default;
    ~LiveViewServer();
    LiveViewServer(const LiveViewServer&) = delete;
    LiveViewServer& operator=(const LiveViewServer&) = delete;

    platform::Status start(Responder responder);
    // Listens but never accepts, with its backlog filled, so new connects stay pending.
    platform::Status startUnanswered();
    void stop();

    uint16_t port() const { return port_; }
    int connectionCount() const;
    // Everything each connection sent, in connection order (read until it closed or stop()).
    std::vector<std::string> received() const;
    bool waitForConnections(int count, std::chrono::milliseconds limit) const;

private:
    platform::Status listenOn(int backlog);
    void acceptLoop();
    void serve(int fd, int index);

    Responder responder_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::vector<int> fillers_;  // startUnanswered's sockets that keep the backlog full

    mutable std::mutex mutex_;  // guards the members below
    mutable std::condition_variable changed_;
    std::vector<std::string> received_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace liveviewserver
