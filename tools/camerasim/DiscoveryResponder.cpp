/*
 * Plays the answering side of a UDP discovery exchange on loopback: a background thread records
 * each datagram it receives and sends back a scripted list of datagrams. Replies go to the
 * sender's address but to the configured reply port; while that port is 0, queries are only
 * recorded. The script, the recorded queries and the stop flag are shared with callers under
 * mutex_, and changed_ wakes those waiting for queries.
 */
#include "DiscoveryResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace camerasim {

DiscoveryResponder::DiscoveryResponder(const std::string& bindAddress) : address_(bindAddress) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (inet_pton(AF_INET, bindAddress.c_str(), &addr.sin_addr) != 1 ||
        (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
        throw std::runtime_error("discovery responder: only loopback addresses");
    }
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    socklen_t length = sizeof addr;
    // The port in addr is still 0, so the system picks one; getsockname then overwrites addr with
    // the real port.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        throw std::runtime_error("discovery responder: cannot bind");
    }
    port_ = ntohs(addr.sin_port);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started last, because Loop uses both descriptors from its first pass.
    thread_ = std::thread([this] { Loop(); });
}

DiscoveryResponder::~DiscoveryResponder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Ends the poll at once instead of after up to 200 ms; stopping_ is already set when the
    // thread wakes. The descriptors are closed only after the join, as Loop still uses them.
    const uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    thread_.join();
    close(fd_);
    close(wakeFd_);
}

void DiscoveryResponder::setReplyPort(uint16_t port) {
    std::lock_guard<std::mutex> lock(mutex_);
    replyPort_ = port;
}

void DiscoveryResponder::setReplies(std::vector<std::string> datagrams) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_ = std::move(datagrams);
}

std::vector<std::string> DiscoveryResponder::queries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_;
}

bool DiscoveryResponder::waitForQueries(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts all recorded queries, so earlier ones can satisfy the wait immediately.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return queries_.size() >= count; });
}

std::string DiscoveryResponder::Reply(const std::string& product, const std::string& address,
                                      uint16_t port, const std::string& found) {
    return "ZUBREPLY:SIM," + found + "," + product + "," + address + ",f4,f5,f6," +
           std::to_string(port);
}

uint16_t DiscoveryResponder::FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
        port = ntohs(addr.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    // 0 means failure. The probe socket is already closed, so the port is not reserved for the
    // caller.
    return port;
}

void DiscoveryResponder::Loop() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        poll(fds, 2, 200);
        std::vector<std::string> replies;
        uint16_t replyPort = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                return;
            }
            // Copied so that sending happens without the lock; a later script change applies from
            // the next pass.
            replies = replies_;
            replyPort = replyPort_;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        char buffer[512];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // A datagram over 512 bytes is recorded cut to that size.
        const ssize_t n =
            recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queries_.emplace_back(buffer, static_cast<size_t>(n));
        }
        changed_.notify_all();
        // Only ever answer a loopback host.
        if ((ntohl(from.sin_addr.s_addr) >> 24) != 127 || replyPort == 0) {
            continue;
        }
        sockaddr_in to = from;
        to.sin_port = htons(replyPort);
        for (const std::string& r : replies) {
            sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }
}

}  // namespace camerasim
