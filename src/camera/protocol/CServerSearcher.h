#pragma once
// Finds a camera by UDP discovery: sends the query to the target's address, waits for a reply
// after each query, and reports the camera's address, product name and control port once, or
// not found (port 0, no texts). A reply is believed only when it comes from the address it
// names and names a usable port.
// Thread rule: a CThread; the report runs on the searcher's thread. Stop ends a search at its
// next wait without a report.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "camera/protocol/CThread.h"

class CServerSearcher : public CThread {
public:
    struct Config {
        std::string address;  // where the query goes (a camera or a broadcast address)
        uint16_t queryPort = 5175;
        uint16_t replyPort = 5176;  // replies arrive here, on every local address
        long waitMs = 2000;
        int maxQueries = 5;
    };
    struct Reply {
        char address[16] = {};
        char product[16] = {};
        uint16_t port = 0;
    };
    // address and product are null when nothing was found.
    using Report = std::function<void(CServerSearcher& searcher, uint16_t port, const char* address,
                                      const char* product)>;

    static constexpr size_t kMaxReplyBytes = 250;
    static constexpr int kMaxFields = 90;

    CServerSearcher(int target, Config config, Report report);
    ~CServerSearcher() override;

    void Start() override;

    // The query datagram for a target, without a terminating NUL.
    static std::string Query(int target);
    // Reads a reply's fields: true when it begins "ZUBREPLY:" and its field 1 is "1". The port
    // is 0 when field 7 is missing or not a decimal number in 1..65535.
    static bool ParseReply(const uint8_t* data, size_t length, Reply* out);
    // ParseReply, and the address field must be the sender's own address and the port usable.
    static bool AcceptReply(const uint8_t* data, size_t length, const sockaddr_in& from,
                            Reply* out);

protected:
    void DispatchMsg(const CMsg* msg) override;

private:
    void Search();
    void ReportNotFound();

    const int target_;
    const Config config_;
    const Report report_;
    // searcher thread only
    int sendSocket_ = -1;
    int recvSocket_ = -1;
    int queryCount_ = 0;
};
