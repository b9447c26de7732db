/*
 * Runs a small HTTP server on the loopback address with one poll loop and no thread of its own.
 * The calls go in order: open gets the port, redirectURI reports it, waitForAnswer accepts and
 * reads connections until one sends a matching request, and reply answers that one. A connection
 * lives in clients_ until it is closed or moves to answerFd_, so one place at a time owns its
 * descriptor. The destructor closes what is left.
 */
#include "output/sns/SNSLoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace {

constexpr size_t kMaxHead = 16 * 1024;
constexpr int kPollStepMs = 25;

// Limits one poll to 25 ms, so that cancellation and the clients' deadlines are looked at often
// even with 60 s left. A deadline already past gives 0 rather than a negative value, which poll
// would take as waiting without end.
int msUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, kPollStepMs));
}

void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a browser that has hung up into an error return instead of a SIGPIPE,
        // which would end the process by default. After a short send the loop goes on from where
        // it stopped.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void answer(int fd, int status, const std::string& text) {
    const std::string reason = status == 200 ? "OK" : "Not Found";
    sendAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                    "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                    std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
}

}  // namespace

SNSLoopbackListener::~SNSLoopbackListener() {
    while (!clients_.empty()) {
        closeClient(clients_.size() - 1);
    }
    if (answerFd_ >= 0) {
        ::close(answerFd_);
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

bool SNSLoopbackListener::open() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port; getsockname below reads back which one it chose.
    addr.sin_port = 0;
    socklen_t length = sizeof(addr);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    return true;
}

std::string SNSLoopbackListener::redirectURI() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void SNSLoopbackListener::closeClient(size_t i) {
    ::close(clients_[i].fd);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
}

SNSLoopbackListener::Wait SNSLoopbackListener::waitForAnswer(
    std::chrono::steady_clock::time_point deadline, const std::function<bool()>& cancelled,
    std::string& query) {
    if (listenFd_ < 0) {
        return Wait::Failed;
    }
    std::vector<pollfd> polled;
    for (;;) {
        if (cancelled && cancelled()) {
            return Wait::Cancelled;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return Wait::TimedOut;
        }
        for (size_t i = clients_.size(); i-- > 0;) {
            if (now >= clients_[i].deadline) {
                closeClient(i);  // an idle connection must not hold the others up
            }
        }
        // The listening socket last; while every place is taken, new connections wait.
        polled.clear();
        for (const Client& c : clients_) {
            polled.push_back({c.fd, POLLIN, 0});
        }
        const bool accepting = clients_.size() < kMaxClients;
        if (accepting) {
            polled.push_back({listenFd_, POLLIN, 0});
        }
        if (::poll(polled.data(), polled.size(), msUntil(deadline)) <= 0) {
            continue;
        }
        if (accepting && (polled.back().revents & POLLIN) != 0) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                clients_.push_back({fd, {}, now + kClientDeadline});
            }
        }
        // Only the connections polled this round; a new one is read in the next.
        for (size_t i = polled.size() - (accepting ? 1 : 0); i-- > 0;) {
            if (polled[i].revents == 0) {
                continue;
            }
            // polled[i] still matches clients_[i]: erasing shifts only the entries above i, which
            // this backward loop has already passed, and a connection accepted this round sits
            // behind them.
            Client& c = clients_[i];
            char buffer[2048];
            const ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), 0);
            // 0 means that the browser closed the connection, and a negative value is an error.
            // The head may arrive in pieces, so its total is checked before appending: 16,384
            // bytes are allowed, and one more closes the connection.
            if (n <= 0 || c.head.size() + static_cast<size_t>(n) > kMaxHead) {
                closeClient(i);
                continue;
            }
            c.head.append(buffer, static_cast<size_t>(n));
            if (c.head.find("\r\n\r\n") == std::string::npos) {
                continue;
            }
            // "GET /?code=...&state=... HTTP/1.1"
            const std::string& head = c.head;
            // For "GET /?code=a&state=b HTTP/1.1" the spaces are at 3 and 20, target is
            // "/?code=a&state=b", q is 1 and query becomes "code=a&state=b".
            const size_t sp1 = head.find(' ');
            const size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
            const std::string target =
                sp2 == std::string::npos ? std::string() : head.substr(sp1 + 1, sp2 - sp1 - 1);
            const size_t q = target.find('?');
            if (head.compare(0, 4, "GET ") == 0 && target.substr(0, q) == "/" &&
                q != std::string::npos) {
                query = target.substr(q + 1);
                // The descriptor changes owner here, so the entry is erased without closing it;
                // reply needs it open to send the page.
                answerFd_ = c.fd;
                clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
                return Wait::Received;
            }
            answer(c.fd, 404, "not found");
            closeClient(i);
        }
    }
}

void SNSLoopbackListener::reply(const std::string& text) {
    if (answerFd_ >= 0) {
        answer(answerFd_, 200, text);
        ::close(answerFd_);
        answerFd_ = -1;
    }
}
