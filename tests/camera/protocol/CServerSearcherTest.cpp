// Discovery against the simulated responder on 127.0.0.1: found, not found after five queries,
// and replies that must not be believed.

#include "camera/protocol/CServerSearcher.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>

#include <chrono>
#include <cstring>

#include "DiscoveryResponder.h"
#include "ProtocolTestSupport.h"

using camerasim::DiscoveryResponder;
using namespace prototest;

namespace {

// Runs CServerSearcher against a UDP responder on loopback and checks what it reports and how many
// queries it sent. The report callback fills a Found under its mutex and stops the searcher, while
// the test thread blocks in waitReport until that happened. The responder must know the reply port
// and its replies before Start, and Found is declared before the searcher so that it outlives the
// callback's reference. The last tests call ParseReply directly and search where no network is
// reachable.
struct Found {
    std::mutex mutex;
    std::condition_variable changed;
    int reports = 0;
    uint16_t port = 0;
    std::string address;
    std::string product;
    bool hasAddress = false;
};

std::unique_ptr<CServerSearcher> makeSearcher(Found& found, const std::string& address,
                                              uint16_t queryPort, uint16_t replyPort,
                                              int target = 0) {
    CServerSearcher::Config config;
    config.address = address;
    config.queryPort = queryPort;
    config.replyPort = replyPort;
    // With five queries of 100 ms each, a search that finds nothing lasts about 500 ms; the time
    // checks in the tests rest on this.
    config.waitMs = 100;
    config.maxQueries = 5;
    return std::make_unique<CServerSearcher>(
        target, config, [&found](CServerSearcher& s, uint16_t port, const char* a, const char* p) {
            std::lock_guard<std::mutex> lock(found.mutex);
            ++found.reports;
            found.port = port;
            // A null address is how a failed search is reported. The flag keeps that apart from an
            // empty text, which the string below could not.
            found.hasAddress = a != nullptr;
            found.address = a != nullptr ? a : "";
            found.product = p != nullptr ? p : "";
            found.changed.notify_all();
            // Stop is called while the mutex is still held, so a test that wakes up on this report
            // finds the searcher already told to stop.
            s.Stop();
        });
}

// The predicate looks at the report count, so a report that came before the wait is not missed.
// False means that the time ran out.
bool waitReport(Found& found, int timeoutMs) {
    std::unique_lock<std::mutex> lock(found.mutex);
    return found.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return found.reports > 0; });
}

TEST(CServerSearcher, FindsTheCameraThatAnswers) {
    DiscoveryResponder responder;
    const uint16_t replyPort = DiscoveryResponder::FreeUdpPort();
    responder.setReplyPort(replyPort);
    responder.setReplies({DiscoveryResponder::Reply("QX-DUAL", "127.0.0.1", 9200)});
    Found found;
    auto searcher = makeSearcher(found, "127.0.0.1", responder.port(), replyPort);
    searcher->Start();
    ASSERT_TRUE(waitReport(found, 3000));
    EXPECT_EQ(9200, found.port);
    EXPECT_EQ("127.0.0.1", found.address);
    EXPECT_EQ("QX-DUAL", found.product);
    // The number after the comma is the target, 0 by default here and 1 in the next test. A single
    // entry shows that no query followed the reply.
    EXPECT_EQ(std::vector<std::string>{"ZUBQUERY:WIFILIB,0"}, responder.queries());
}

TEST(CServerSearcher, ReportsNotFoundAfterFiveQueries) {
    DiscoveryResponder responder;
    responder.setReplyPort(DiscoveryResponder::FreeUdpPort());
    Found found;
    auto searcher =
        makeSearcher(found, "127.0.0.1", responder.port(), DiscoveryResponder::FreeUdpPort(), 1);
    const auto start = std::chrono::steady_clock::now();
    searcher->Start();
    ASSERT_TRUE(waitReport(found, 3000));
    // Five waits of 100 ms make 500 ms; the limit of 450 allows some slack but would catch a
    // search that skips a wait.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_EQ(0, found.port);
    EXPECT_FALSE(found.hasAddress);
    EXPECT_EQ(5u, responder.queries().size());
    EXPECT_EQ("ZUBQUERY:WIFILIB,1", responder.queries()[0]);
}

TEST(CServerSearcher, IgnoresRepliesItCannotBelieve) {
    // Fields count from 0 after the colon: 1 is the found flag, 2 the product, 3 the address and 7
    // the port. 70000 does not fit a 16-bit port, and 92x0 starts with digits but is not a number.
    const std::vector<std::string> bad = {
        DiscoveryResponder::Reply("QX", "127.0.0.1", 9200, "0"),
        "HELLO:1,2,3",
        DiscoveryResponder::Reply("QX", "127.0.0.3", 9200),  // names another host
        "ZUBREPLY:SIM,1,QX,127.0.0.1,f4",                    // ends before the port
        DiscoveryResponder::Reply("QX", "127.0.0.1", 0),
        "ZUBREPLY:SIM,1,QX,127.0.0.1,f4,f5,f6,70000",
        "ZUBREPLY:SIM,1,QX,127.0.0.1,f4,f5,f6,92x0",
        "ZUBREPLY:SIM,1,QX,not-an-address,f4,f5,f6,9200",
    };
    {
        SCOPED_TRACE("only bad replies");
        DiscoveryResponder responder;
        const uint16_t replyPort = DiscoveryResponder::FreeUdpPort();
        responder.setReplyPort(replyPort);
        responder.setReplies(bad);
        Found found;
        auto searcher = makeSearcher(found, "127.0.0.1", responder.port(), replyPort);
        searcher->Start();
        ASSERT_TRUE(waitReport(found, 3000));
        EXPECT_FALSE(found.hasAddress);
        // Rejected replies neither end the search nor add to it: all five queries still go out.
        EXPECT_EQ(5u, responder.queries().size());
    }
    {
        SCOPED_TRACE("bad replies, then a good one");
        DiscoveryResponder responder;
        const uint16_t replyPort = DiscoveryResponder::FreeUdpPort();
        responder.setReplyPort(replyPort);
        std::vector<std::string> replies = bad;
        replies.push_back(DiscoveryResponder::Reply("QX-ONE", "127.0.0.1", 9300));
        responder.setReplies(replies);
        Found found;
        auto searcher = makeSearcher(found, "127.0.0.1", responder.port(), replyPort);
        searcher->Start();
        ASSERT_TRUE(waitReport(found, 3000));
        EXPECT_EQ(9300, found.port);
        EXPECT_EQ("QX-ONE", found.product);
        // The good reply comes after eight bad ones and is still taken within the first query's
        // wait, so a bad datagram must not use up that wait.
        EXPECT_EQ(1u, responder.queries().size());
    }
}

TEST(CServerSearcher, ParsesReplyFields) {
    struct Case {
        const char* name;
        std::string datagram;
        bool parsed;
        std::string product;
        std::string address;
        uint16_t port;
    };
    // Parsing succeeds on the prefix and a found flag of 1 alone; a missing or unreadable port
    // just becomes 0, which the search itself then refuses. A 20-letter product is cut to 15
    // characters, and an empty one reads "(empty)".
    const Case cases[] = {
        {"complete", "ZUBREPLY:a,1,PROD,10.0.0.9,x,y,z,9176", true, "PROD", "10.0.0.9", 9176},
        {"empty product", "ZUBREPLY:a,1,,10.0.0.9,x,y,z,9176", true, "(empty)", "10.0.0.9", 9176},
        {"no port field", "ZUBREPLY:a,1,PROD,10.0.0.9", true, "PROD", "10.0.0.9", 0},
        {"long product", "ZUBREPLY:a,1,ABCDEFGHIJKLMNOPQRST,1.2.3.4,x,y,z,1", true,
         "ABCDEFGHIJKLMNO", "1.2.3.4", 1},
        {"trailing line end", "ZUBREPLY:a,1,P,1.2.3.4,x,y,z,80\r\n", true, "P", "1.2.3.4", 80},
        {"not found", "ZUBREPLY:a,0,P,1.2.3.4,x,y,z,80", false, "", "", 0},
        {"field 1 missing", "ZUBREPLY:a", false, "", "", 0},
        {"wrong prefix", "ZUBREPLX:a,1,P,1.2.3.4,x,y,z,80", false, "", "", 0},
        {"empty", "", false, "", "", 0},
        {"overlong", "ZUBREPLY:a,1,P,1.2.3.4,x,y,z," + std::string(400, '9'), true, "P", "1.2.3.4",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CServerSearcher::Reply r;
        EXPECT_EQ(c.parsed,
                  CServerSearcher::ParseReply(reinterpret_cast<const uint8_t*>(c.datagram.data()),
                                              c.datagram.size(), &r));
        // After a failed parse the reply's fields are not looked at, so the table leaves them
        // blank.
        if (c.parsed) {
            EXPECT_EQ(c.product, r.product);
            EXPECT_EQ(c.address, r.address);
            EXPECT_EQ(c.port, r.port);
        }
    }
}

// Returns false when the interfaces cannot be listed, so the test is skipped instead of run on a
// guess. The loop has no early return, because the list must reach freeifaddrs.
bool onlyLoopback() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool only = true;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (std::strcmp(i->ifa_name, "lo") != 0) {
            only = false;
        }
    }
    freeifaddrs(list);
    return only;
}

TEST(CServerSearcher, BroadcastWithoutANetworkFailsCleanly) {
    if (!onlyLoopback()) {
        GTEST_SKIP() << "needs a network namespace with only loopback";
    }
    Found found;
    auto searcher =
        makeSearcher(found, "10.255.255.255", 5175, DiscoveryResponder::FreeUdpPort(), 1);
    const auto start = std::chrono::steady_clock::now();
    searcher->Start();
    ASSERT_TRUE(waitReport(found, 3000));
    EXPECT_FALSE(found.hasAddress);
    // Waiting out five queries would take 500 ms. A report within 400 ms shows that the searcher
    // gave up without sitting through all its waits.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

}  // namespace
