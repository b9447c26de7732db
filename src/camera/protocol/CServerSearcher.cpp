/*
 * Finds a camera on the network by UDP: a query goes out from one socket and replies arrive on
 * another, bound to replyPort. Start posts id 0, and DispatchMsg runs Search on the thread as a
 * small state machine that sends, waits and resends. Each datagram passes AcceptReply, which
 * parses it with ParseReply and compares the address in it with the sender's. The outcome goes to
 * report_: a port, address and product, or port 0 with null pointers.
 */
#include "camera/protocol/CServerSearcher.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace {

constexpr std::string_view kReplyPrefix = "ZUBREPLY:";

// Returns an open datagram socket the caller must close, or -1 with nothing left open. Without
// SO_BROADCAST a send to a broadcast address is refused.
int makeSocket(const char* name) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        platform::Log::format("%s create failed\r", name);
        return -1;
    }
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        platform::Log::format("%s setsockopt(1) failed\r", name);
        close(fd);
        return -1;
    }
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        platform::Log::format("%s setsockopt(2) failed\r", name);
        close(fd);
        return -1;
    }
    return fd;
}

// Keeps at most 15 characters and fills the rest with zeros, so out is terminated. The longest
// dotted IPv4 address has exactly 15.
void copyField(std::string_view field, char (&out)[16]) {
    const size_t n = field.size() < sizeof out - 1 ? field.size() : sizeof out - 1;
    if (n > 0) {  // an empty field may carry a null pointer
        std::memcpy(out, field.data(), n);
    }
    std::memset(out + n, 0, sizeof out - n);
}

uint16_t parsePort(std::string_view text) {
    // Trailing line ends and NULs are tolerated; anything else makes the port unusable.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '\0' ||
                             text.back() == ' ')) {
        text.remove_suffix(1);
    }
    // Five digits keep value at 99999 or less, so the sum cannot overflow. "8080\r\n" gives 8080,
    // while "65536" and "000080" give 0, which AcceptReply treats as no usable port.
    if (text.empty() || text.size() > 5) {
        return 0;
    }
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

}  // namespace

CServerSearcher::CServerSearcher(int target, Config config, Report report)
    : CThread("ServerSearcher"),
      target_(target),
      config_(std::move(config)),
      report_(std::move(report)) {}

CServerSearcher::~CServerSearcher() {
    Terminate();
}

void CServerSearcher::Start() {
    CThread::Start();
    PostMsg(int64_t{0});
}

std::string CServerSearcher::Query(int target) {
    char text[64];
    // Target 5 gives ZUBQUERY:WIFILIB,5. The longest int still fits in text, so n is the length
    // written.
    const int n = std::snprintf(text, sizeof text, "ZUBQUERY:%s,%d", "WIFILIB", target);
    return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

bool CServerSearcher::ParseReply(const uint8_t* data, size_t length, Reply* out) {
    if (data == nullptr || out == nullptr) {
        return false;
    }
    *out = Reply{};
    if (length > kMaxReplyBytes) {
        length = kMaxReplyBytes;
    }
    std::string_view text(reinterpret_cast<const char*>(data), length);
    if (text.substr(0, kReplyPrefix.size()) != kReplyPrefix) {
        return false;
    }
    text.remove_prefix(kReplyPrefix.size());
    std::vector<std::string_view> fields;
    // Splits at commas until kMaxFields is reached; what follows is ignored. kMaxFields must be at
    // least 8, or the port in field 7 is never read.
    while (static_cast<int>(fields.size()) < kMaxFields) {
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            fields.push_back(text);
            break;
        }
        fields.push_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    // A missing field is returned empty, a present but blank one as "(empty)".
    auto field = [&fields](size_t i) -> std::string_view {
        if (i >= fields.size()) {
            return {};
        }
        return fields[i].empty() ? std::string_view("(empty)") : fields[i];
    };
    // A reply counts only with "1" in field 1. From ZUBREPLY:x,1,cam,addr,,,,5000 come product
    // cam, address addr and port 5000.
    if (fields.size() < 2 || fields[1] != "1") {
        return false;
    }
    copyField(field(2), out->product);
    copyField(field(3), out->address);
    out->port = fields.size() > 7 ? parsePort(fields[7]) : 0;
    return true;
}

bool CServerSearcher::AcceptReply(const uint8_t* data, size_t length, const sockaddr_in& from,
                                  Reply* out) {
    if (!ParseReply(data, length, out)) {
        return false;
    }
    in_addr claimed{};
    char sender[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    // Compared as binary addresses, not as text. A blank address field has become "(empty)" by
    // now, fails inet_pton and is refused too.
    if (inet_pton(AF_INET, out->address, &claimed) != 1 || claimed.s_addr != from.sin_addr.s_addr) {
        platform::Log::format("discovery reply from %s names another address; ignored", sender);
        return false;
    }
    if (out->port == 0) {
        platform::Log::format("discovery reply from %s has no usable port; ignored", sender);
        return false;
    }
    return true;
}

void CServerSearcher::DispatchMsg(const CMsg* msg) {
    if (msg->id == 0) {
        Search();
    }
}

void CServerSearcher::ReportNotFound() {
    if (report_ && IsRunning()) {
        report_(*this, 0, nullptr, nullptr);
    }
}

void CServerSearcher::Search() {
    sendSocket_ = makeSocket("m_hSendSocket");
    if (sendSocket_ < 0) {
        platform::Log::line("CreateSendSocket failed\r");
        ReportNotFound();
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(config_.queryPort);
    // A bad address does not end the search here: state 0 then fails without sending and state 2
    // reports it.
    const bool addressOk = inet_pton(AF_INET, config_.address.c_str(), &to.sin_addr) == 1;

    recvSocket_ = makeSocket("m_hRecvSocket");
    if (recvSocket_ >= 0) {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(config_.replyPort);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        // Bound before the first query goes out, so a quick reply finds the socket ready.
        if (bind(recvSocket_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
            platform::Log::line("m_hRecvSocket bind failed\r");
            close(recvSocket_);
            recvSocket_ = -1;
        }
    }
    // Covers both a failed create and a failed bind; this early return must close sendSocket_
    // itself.
    if (recvSocket_ < 0) {
        platform::Log::line("CreateRecvSocket failed\r");
        ReportNotFound();
        close(sendSocket_);
        sendSocket_ = -1;
        return;
    }

    const std::string query = Query(target_);
    // Stray datagrams do not extend the wait for a reply to the last query.
    std::chrono::steady_clock::time_point deadline;
    // 0 sends a query, 1 waits for a reply, 2 gives up. With maxQueries 5 and waitMs 2000 an
    // unanswered search ends after about 10 seconds.
    int state = 0;
    bool done = false;
    while (!done) {
        if (!IsRunning()) {
            break;
        }
        if (state == 0) {
            const ssize_t sent = addressOk
                                     ? sendto(sendSocket_, query.data(), query.size(), MSG_NOSIGNAL,
                                              reinterpret_cast<sockaddr*>(&to), sizeof to)
                                     : -1;
            if (sent == static_cast<ssize_t>(query.size())) {
                ++queryCount_;
                state = 1;
                deadline =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.waitMs);
            } else {
                platform::Log::format("discovery query to %s failed (%d)", config_.address.c_str(),
                                      addressOk ? errno : EINVAL);
                state = 2;
            }
        } else if (state == 1) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd pfd{recvSocket_, POLLIN, 0};
            // The time left is computed anew after a stray datagram or a signal. A passed deadline
            // becomes 0, because a negative time-out would make poll wait without end.
            const int ready = poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                platform::Log::line("m_hRecvSocket select failed\r");
                // Reported before Stop, since ReportNotFound stays silent once the thread is not
                // running.
                ReportNotFound();
                Stop();
                break;
            }
            if (ready == 0) {
                // The query just waited for is already counted, so with maxQueries 5 the fifth
                // time-out leads to state 2.
                state = queryCount_ < config_.maxQueries ? 0 : 2;
                continue;
            }
            uint8_t datagram[kMaxReplyBytes];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(recvSocket_, datagram, sizeof datagram, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) {
                platform::Log::line("m_hRecvSocket recv failed\r");
                ReportNotFound();
                Stop();
                break;
            }
            Reply reply;
            if (AcceptReply(datagram, static_cast<size_t>(n), from, &reply)) {
                if (report_ && IsRunning()) {
                    report_(*this, reply.port, reply.address, reply.product);
                }
                done = true;
            }
            // Anything else: keep waiting, without a new query.
        } else {
            ReportNotFound();
            done = true;
        }
    }
    // Each way out of the loop comes through here, so both sockets are closed on success, failure
    // and stop.
    close(recvSocket_);
    recvSocket_ = -1;
    close(sendSocket_);
    sendSocket_ = -1;
}
