#pragma once
// A simulated camera's discovery side for tests: a UDP socket on a loopback address (port chosen
// by the system) that records every query and answers each with the scripted datagrams, sent
// from its own address to the querying host's reply port.
// Thread-safe.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace camerasim {

class DiscoveryResponder {
public:
    // bindAddress must be a loopback address (127.x.y.z).
    explicit DiscoveryResponder(const std::string& bindAddress = "127.0.0.1");
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // Where the queries are to be sent.
    uint16_t port() const { return port_; }
    const std::string& address() const { return address_; }

    // Replies go to the querying host on this port (the searcher's reply port).
    void setReplyPort(uint16_t port);
    // Every query is answered with these datagrams, in order; none means stay silent.
    void setReplies(std::vector<std::string> datagrams);

    std::vector<std::string> queries() const;
    bool waitForQueries(size_t count, int timeoutMs) const;

    // "ZUBREPLY:" with the fields a camera sends: 1 = found, product, address, port in field 7.
    static std::string Reply(const std::string& product, const std::string& address, uint16_t port,
                             const std::string& found = "1");
    // A UDP port on 127.0.0.1 that was free a moment ago (for the searcher's reply port).
    static uint16_t FreeUdpPort();

private:
    void Loop();

    int fd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::string address_;

    mutable std::mutex mutex_;  // guards everything below
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    uint16_t replyPort_ = 0;
    std::vector<std::string> replies_;
    std::vector<std::string> queries_;
    std::thread thread_;
};

}  // namespace camerasim
