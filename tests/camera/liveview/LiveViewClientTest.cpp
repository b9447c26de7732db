/*
 * Runs the live view clients against servers inside the test process and checks which parts reach
 * the callbacks. makeStream() builds a multipart stream with known payloads, a server handler
 * picks a reply for each connection, and a Collector gathers what the client hands over on its own
 * thread. The ports are set through testing::pointAt() before a client starts. The tests cover the
 * three product dialects, dropped parts, reconnecting and its waits, logging, time-outs and
 * stopping.
 */
#include "camera/liveview/LiveViewClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/liveview/LVC.h"
#include "camera/liveview/LiveViewFixtures.h"
#include "camera/liveview/LiveViewTiming.h"
#include "camera/liveview/ReconnectBackoff.h"
#include "liveviewserver/LiveViewServer.h"
#include "liveviewserver/MultipartWriter.h"
#include "platform/Log.h"

namespace camera {
namespace {

using namespace std::chrono_literals;
using liveviewserver::LiveViewServer;
using liveviewserver::MultipartWriter;
using liveviewserver::Reply;
using testing::makePayload;
using Clock = std::chrono::steady_clock;

// Collects parts from a client's callback thread.
class Collector {
public:
    // The start is counted before the delay, so a test can see that a callback is running although
    // its part is not recorded yet. The delay is spent outside the lock to leave parts() and the
    // waits free. The bytes are copied because the tests compare them after the callback has
    // returned.
    static void callback(const uint8_t* bytes, int32_t size, void* user) {
        auto* self = static_cast<Collector*>(user);
        ++self->entered_;
        if (self->delay_.count() > 0) {
            std::this_thread::sleep_for(self->delay_);
        }
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->parts_.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        self->changed_.notify_all();
    }

    // Returns true at once if the condition already holds, and false when the limit passes. The
    // predicate runs with the mutex held, so it must not call parts() or another wait on the same
    // collector: that would deadlock.
    bool waitFor(std::function<bool(const std::vector<std::string>&)> pred,
                 std::chrono::milliseconds limit = 5s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return pred(parts_); });
    }
    bool waitForCount(size_t count, std::chrono::milliseconds limit = 5s) {
        return waitFor([count](const auto& parts) { return parts.size() >= count; }, limit);
    }
    // Returns a copy, so the caller can examine it while callbacks keep adding parts.
    std::vector<std::string> parts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return parts_;
    }
    // The delay is read by the callback without a lock, so it has to be set before the client
    // starts.
    void setDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    int entered() const { return entered_.load(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> parts_;
    std::chrono::milliseconds delay_{0};
    // Atomic because the test thread reads it without taking the mutex.
    std::atomic<int> entered_{0};
};

// One server reply together with what is needed to check it: the positions of its delimiter bytes,
// for splitting writes, and the payloads in sending order.
struct Stream {
    std::string bytes;
    std::vector<size_t> delimiterOffsets;
    std::vector<std::string> payloads;
};

// Part i is 13 * i bytes longer than the first and has its own seed, so swapped, repeated or
// merged parts can be told apart. The response header is written before the first part.
Stream makeStream(int dialect, bool audio, int parts, size_t size, uint32_t seed) {
    MultipartWriter w(dialect);
    w.response();
    Stream s;
    for (int i = 0; i < parts; ++i) {
        s.payloads.push_back(makePayload(size + 13 * i, seed + i));
        w.part(audio ? "audio/g711-mlaw" : "image/jpeg", s.payloads.back());
    }
    s.bytes = w.bytes();
    s.delimiterOffsets = w.delimiterByteOffsets();
    return s;
}

std::vector<std::string> delivered(int dialect, const Stream& s) {
    // Product 0 never delivers the first part after a connect.
    return {s.payloads.begin() + (dialect == 0 ? 1 : 0), s.payloads.end()};
}

// Polls every 5 ms on the calling thread. The condition is tried once more after the deadline, so
// one that became true during the last sleep still counts.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = 3s) {
    auto deadline = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > deadline) {
            return pred();
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool anyContains(const std::vector<std::string>& texts, const std::string& needle) {
    for (const auto& t : texts) {
        if (t.find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Stops the clients when the scope ends, also when an assertion leaves early.
class Running {
public:
    // Takes over the handle, which may be null when the start failed.
    explicit Running(LiveViewContext* handle) : handle_(handle) {}
    ~Running() { stop(); }
    // A copy would stop the same handle a second time.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    LiveViewContext* get() const { return handle_; }
    // Can be called before the destructor does the same: the handle is cleared, and LVC_Stop
    // accepts null.
    void stop() {
        LVC_Stop(handle_);
        handle_ = nullptr;
    }

private:
    LiveViewContext* handle_;
};

// The receiver only ever gets the newest part, so a burst may lose older ones: what arrives
// must be whole, in order, and end with the last part sent.
bool inOrderEndingWithLast(const std::vector<std::string>& got,
                           const std::vector<std::string>& sent) {
    // Checking the last part first lets the walk below ignore whatever was dropped before it. An
    // empty list on either side fails.
    if (got.empty() || sent.empty() || got.back() != sent.back()) {
        return false;
    }
    size_t at = 0;
    for (const auto& part : got) {
        // Looks for each received part behind the previous match. With A B C D sent, B D passes; B
        // A D fails because A lies before B, and D D fails because the search has already passed
        // D.
        while (at < sent.size() && sent[at] != part) {
            ++at;
        }
        if (at == sent.size()) {
            return false;
        }
        ++at;
    }
    return true;
}

// Splits a stream into one write per part, so a reader keeping pace sees every part.
std::vector<size_t> partStarts(const Stream& s) {
    std::vector<size_t> starts;
    for (size_t offset : s.delimiterOffsets) {
        // A part has several delimiter offsets close together, and only the first one starts a
        // write. Offsets 100, 110, 160 and 900 give 100 and 900. This needs a part's delimiters to
        // lie within 64 bytes and the parts to be longer than that.
        if (starts.empty() || offset > starts.back() + 64) {
            starts.push_back(offset);
        }
    }
    return starts;
}

// The ways a server cuts its stream: one write for each part after the previous part arrived,
// single bytes, or a cut at every delimiter offset so that delimiters are spread over several
// reads.
enum class Writes { Paced, OneByte, AtDelimiterBytes };

struct DialectCase {
    int product;
    Writes writes;
};

// Test names may hold only letters, digits and underscores here and must be unique: product 1 with
// single bytes becomes "Product1OneByteWrites".
std::string caseName(const ::testing::TestParamInfo<DialectCase>& info) {
    const char* w = info.param.writes == Writes::Paced     ? "PacedParts"
                    : info.param.writes == Writes::OneByte ? "OneByteWrites"
                                                           : "SplitAtDelimiterBytes";
    return "Product" + std::to_string(info.param.product) + w;
}

class LiveViewDialectTest : public ::testing::TestWithParam<DialectCase> {};

TEST_P(LiveViewDialectTest, StreamsPartsUnchanged) {
    const DialectCase c = GetParam();
    // Product 0 is run without audio, since its audio client delivers no parts.
    const bool withAudio = c.product != 0;
    Stream video = makeStream(c.product, false, 4, 700, 10);
    Stream audio = makeStream(c.product, true, 4, 320, 50);
    Collector videoParts;
    Collector audioParts;
    auto reply = [&](const Stream& s, Collector& parts) {
        Reply r;
        r.bytes = s.bytes;
        r.holdOpen = true;
        if (c.writes == Writes::Paced) {
            // Write 0 is the response header, write k part k-1; each part is sent once the
            // one before it has arrived.
            r.splits = partStarts(s);
            const size_t dropped = (c.product == 0) ? 1 : 0;
            // Product 1 waits for one part before write 2 and for two before write 3. Product 0
            // drops its first part, so write 2 does not wait and write 3 waits for 3 - 1 - 1 = 1.
            // The time limit lets a lost part fail the test instead of blocking the server. The
            // count is captured by value because the function outlives this block.
            r.beforeWrite = [&parts, dropped](size_t index) {
                if (index >= 2 && index - 1 > dropped) {
                    parts.waitForCount(index - 1 - dropped, 3s);
                }
            };
        } else if (c.writes == Writes::OneByte) {
            r.chunkBytes = 1;
        } else {
            r.splits = s.delimiterOffsets;
            // Without a pause, neighbouring writes could reach the client in a single read and the
            // split would not be tested.
            r.pause = 200us;
        }
        return r;
    };

    LiveViewServer videoServer;
    LiveViewServer audioServer;
    ASSERT_TRUE(videoServer
                    .start([&](int, const std::string& request) {
                        // Product 2 fetches video and audio from the same port and tells them
                        // apart by the request; products 0 and 1 use a separate port for each.
                        const bool wantsAudio =
                            request.find("type=start_audio") != std::string::npos;
                        return wantsAudio ? reply(audio, audioParts) : reply(video, videoParts);
                    })
                    .ok());
    ASSERT_TRUE(
        audioServer.start([&](int, const std::string&) { return reply(audio, audioParts); }).ok());
    testing::pointAt(videoServer.port(), audioServer.port(), videoServer.port());

    // Declared after the collectors and servers, so on every way out the clients stop before the
    // objects they call or connect to are destroyed.
    Running lvc(LVC_Start(c.product, &Collector::callback, &videoParts,
                          withAudio ? &Collector::callback : nullptr, &audioParts));
    ASSERT_NE(lvc.get(), nullptr);
    const auto expectedVideo = delivered(c.product, video);
    // Paced parts all arrive; a burst may lose older parts to newer ones.
    auto check = [&](const std::vector<std::string>& sent) {
        // The list is captured by value, so the returned check does not depend on the argument of
        // the outer call.
        return [&, sent](const std::vector<std::string>& got) {
            return c.writes == Writes::Paced ? got == sent : inOrderEndingWithLast(got, sent);
        };
    };
    EXPECT_TRUE(videoParts.waitFor(check(expectedVideo)))
        << "video parts: " << videoParts.parts().size();
    if (withAudio) {
        EXPECT_TRUE(audioParts.waitFor(check(audio.payloads)))
            << "audio parts: " << audioParts.parts().size();
    }
    lvc.stop();
    // Checked again after the stop, because a surplus part could have arrived between the
    // successful wait and the stop.
    EXPECT_TRUE(check(expectedVideo)(videoParts.parts())) << "nothing more, nothing changed";

    // The requests as the cameras expect them.
    if (c.product == 2) {
        // The Host line of product 2 carries no port, while that of products 0 and 1 does.
        EXPECT_TRUE(
            anyContains(videoServer.received(),
                        "GET /?cmd=liveview&type=start HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_TRUE(
            anyContains(videoServer.received(),
                        "GET /?cmd=liveview&type=start_audio HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // The server reads on its own thread, so the request may be recorded only after stop() has
        // returned.
        EXPECT_TRUE(eventually([&] {
            return anyContains(videoServer.received(), "GET /?cmd=liveview&type=stop HTTP/1.1\r\n");
        })) << "the stop request goes out before the connection closes";
    } else {
        const std::string expected =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(videoServer.port()) +
            "\r\nUser-Agent: KT410App/0.01\r\nAccept: */*\r\n\r\n";
        ASSERT_FALSE(videoServer.received().empty());
        // The first request is compared whole, so a changed header, header order or line end
        // fails.
        EXPECT_EQ(videoServer.received()[0], expected);
        EXPECT_FALSE(anyContains(videoServer.received(), "type=stop"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllDialects, LiveViewDialectTest,
    ::testing::Values(DialectCase{0, Writes::Paced}, DialectCase{0, Writes::OneByte},
                      DialectCase{0, Writes::AtDelimiterBytes}, DialectCase{1, Writes::Paced},
                      DialectCase{1, Writes::OneByte}, DialectCase{1, Writes::AtDelimiterBytes},
                      DialectCase{2, Writes::Paced}, DialectCase{2, Writes::OneByte},
                      DialectCase{2, Writes::AtDelimiterBytes}),
    caseName);

class LiveViewClientTest : public ::testing::Test {
protected:
    // Also runs after a failed assertion. A test that stops lvc_ itself has to set it to null, or
    // the handle would be stopped twice.
    void TearDown() override {
        if (lvc_ != nullptr) {
            LVC_Stop(lvc_);
        }
    }
    // Sends every dialect, video and audio, to one server. It has to be called before the client
    // starts.
    void point(const LiveViewServer& server) {
        testing::pointAt(server.port(), server.port(), server.port());
    }
    LiveViewContext* lvc_ = nullptr;
};

TEST_F(LiveViewClientTest, SlowReceiverGetsOnlyTheNewestPart) {
    const int kParts = 40;
    Stream s = makeStream(1, false, kParts, 20000, 1);
    LiveViewServer server;
    ASSERT_TRUE(server
                    .start([&](int, const std::string&) {
                        Reply r;
                        r.bytes = s.bytes;
                        r.holdOpen = true;
                        return r;
                    })
                    .ok());
    point(server);
    Collector parts;
    // Forty parts at 100 ms each take about 4 seconds, less than the 5-second wait. A client that
    // queued every part would therefore reach the last one and fail on the count, not on a
    // time-out.
    parts.setDelay(100ms);
    lvc_ = LVC_Start(1, &Collector::callback, &parts, nullptr, nullptr);
    ASSERT_TRUE(
        parts.waitFor([&](const auto& p) { return !p.empty() && p.back() == s.payloads.back(); }));
    std::vector<std::string> got = parts.parts();
    EXPECT_LT(got.size(), static_cast<size_t>(kParts)) << "older parts were dropped";
    // What did arrive came in order and whole.
    std::map<std::string, int> index;
    for (int i = 0; i < kParts; ++i) {
        index[s.payloads[i]] = i;
    }
    int last = -1;
    for (const auto& part : got) {
        ASSERT_TRUE(index.count(part)) << "a part arrived changed";
        // Strictly greater, so a part delivered twice fails as well as one out of order.
        EXPECT_GT(index[part], last);
        last = index[part];
    }
    EXPECT_EQ(server.connectionCount(), 1) << "the network side never fell behind";
}

TEST_F(LiveViewClientTest, NotFoundMakesProductsZeroAndOneReconnect) {
    for (int product : {0, 1}) {
        SCOPED_TRACE(product);
        Stream s = makeStream(product, false, 3, 500, 7);
        LiveViewServer server;
        ASSERT_TRUE(server
                        .start([&](int index, const std::string&) {
                            Reply r;
                            if (index == 0) {
                                r.bytes = MultipartWriter(product).response(404).bytes();
                                r.holdOpen = true;  // the client must leave by itself
                            } else {
                                r.bytes = s.bytes;
                                r.holdOpen = true;
                            }
                            return r;
                        })
                        .ok());
        point(server);
        Collector parts;
        Running lvc(LVC_Start(product, &Collector::callback, &parts, nullptr, nullptr));
        const auto expected = delivered(product, s);
        EXPECT_TRUE(
            parts.waitFor([&](const auto& p) { return inOrderEndingWithLast(p, expected); }));
        // One refused connection and one that streams: the client neither stays on the first nor
        // leaves the second.
        EXPECT_EQ(server.connectionCount(), 2);
    }
}

// A camera that refuses stream starts is not hammered: each failed start (a refused status, a
// stream that ends before its first part, no connection at all) waits before the next, twice as
// long each time up to the longest wait; a delivered part starts the waits over. The waits are
// scaled down, and only their lower bounds are checked, so a loaded machine cannot fail it.
TEST_F(LiveViewClientTest, FailedStartsWaitLongerEachTimeAndAPartStartsTheWaitsOver) {
    const double kScale = 0.05;  // waits of 5, 10, 20, 40, 80 and at most 100 ms
    const LiveViewTiming timing = LiveViewTiming::scaled(kScale);
    enum class Answer { NotFound, Garbage, Parts };
    // Seven failures in a row take the waits past their limit: 5, 10, 20, 40, 80, 100, 100. The
    // parts at index 7 reset them, so the two refusals after that wait 5 and 10 again.
    const Answer kAnswers[] = {Answer::NotFound, Answer::Garbage,  Answer::NotFound,
                               Answer::NotFound, Answer::NotFound, Answer::NotFound,
                               Answer::NotFound, Answer::Parts,    Answer::NotFound,
                               Answer::NotFound, Answer::Parts};
    const int kConnections = static_cast<int>(std::size(kAnswers));
    for (int product : {0, 1}) {
        SCOPED_TRACE(product);
        Stream s = makeStream(product, false, 3, 500, 5);
        std::mutex timesMutex;
        std::vector<Clock::time_point> times;
        LiveViewServer server;
        ASSERT_TRUE(server
                        .start([&](int index, const std::string&) {
                            {
                                // The handler runs outside the test thread, so the times need the
                                // mutex.
                                std::lock_guard<std::mutex> lock(timesMutex);
                                times.push_back(Clock::now());
                            }
                            // A connection beyond the table gets the last answer instead of an
                            // index past the end.
                            const Answer a = kAnswers[std::min(index, kConnections - 1)];
                            Reply r;
                            r.bytes = a == Answer::NotFound ? MultipartWriter(product).response(404).bytes()
                                      : a == Answer::Garbage ? std::string("garbage\r\n\r\n")
                                                             : s.bytes;
                            // The last stream stays; the one before it ends after its parts.
                            r.holdOpen = index >= kConnections - 1;
                            return r;
                        })
                        .ok());
        // The clients get the same scale as the schedule used for the comparison below.
        testing::pointAt(server.port(), server.port(), server.port(), kScale);
        Collector parts;
        Running lvc(LVC_Start(product, &Collector::callback, &parts, nullptr, nullptr));
        ASSERT_TRUE(eventually(
            [&] {
                std::lock_guard<std::mutex> lock(timesMutex);
                return times.size() >= static_cast<size_t>(kConnections);
            },
            10s));
        // Stopping first means no further connection can add a time while the gaps are compared.
        lvc.stop();
        std::lock_guard<std::mutex> lock(timesMutex);
        ReconnectBackoff expected(timing);
        // Gap i runs from request i to request i + 1. The client starts its wait only after it has
        // sent request i and seen the answer, so the gap cannot be shorter than the wait.
        for (int i = 0; i + 1 < kConnections; ++i) {
            SCOPED_TRACE(i);
            if (kAnswers[i] == Answer::Parts) {
                expected.reset();  // the stream delivered: the next start comes at once
                continue;
            }
            const auto wait = std::chrono::milliseconds(expected.nextWaitMs());
            EXPECT_GE(times[i + 1] - times[i], wait) << "a refused start was retried too soon";
        }
    }
}

TEST_F(LiveViewClientTest, RepeatedFailuresAcrossReconnectsAreLoggedOnceWithACount) {
    constexpr int kFailures = 30;
    std::mutex logMutex;
    std::vector<std::string> log;
    // Log lines can come from client threads, so the sink takes a lock before it stores them.
    platform::Log::setSinkForTesting([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(logMutex);
        log.emplace_back(line);
    });
    Stream s = makeStream(1, false, 3, 500, 11);
    LiveViewServer server;
    ASSERT_TRUE(server
                    .start([&](int index, const std::string&) {
                        Reply r;
                        // Garbage where the status line should be: every connection fails.
                        r.bytes = index < kFailures ? std::string("garbage\r\n\r\n") : s.bytes;
                        r.holdOpen = index >= kFailures;
                        return r;
                    })
                    .ok());
    point(server);
    Collector parts;
    {
        // The inner scope stops the client before the sink is removed, so the lines it writes
        // while stopping are still collected.
        Running lvc(LVC_Start(1, &Collector::callback, &parts, nullptr, nullptr));
        const auto expected = delivered(1, s);
        EXPECT_TRUE(
            parts.waitFor([&](const auto& p) { return inOrderEndingWithLast(p, expected); }));
    }
    platform::Log::setSinkForTesting({});
    EXPECT_EQ(server.connectionCount(), kFailures + 1);
    std::lock_guard<std::mutex> lock(logMutex);
    // Compares whole lines, so the plain message does not also count the ones with a repeat count.
    const auto count = [&](const std::string& line) {
        return std::count(log.begin(), log.end(), line);
    };
    // The first failure is logged as it is, the tenth repeat gives an interim count, and the final
    // line covers the 29 failures after the first. Thirty failures thus leave single lines instead
    // of thirty, even though each came on a new connection.
    EXPECT_EQ(count("Status(999)"), 1);
    EXPECT_EQ(count("Status(999) (repeated 10 times)"), 1);
    EXPECT_EQ(count("Status(999) (repeated " + std::to_string(kFailures - 1) + " times)"), 1);
    EXPECT_LT(log.size(), 40u) << "one line per kind of failure, not one per failure";
}

TEST_F(LiveViewClientTest, NotFoundKeepsProductTwoReadingStatusLines) {
    Stream s = makeStream(2, false, 3, 500, 9);
    LiveViewServer server;
    ASSERT_TRUE(server
                    .start([&](int, const std::string&) {
                        Reply r;
                        // The refusal and the stream travel on one connection. A client that left
                        // at the 404 would show up as a second connection.
                        r.bytes = MultipartWriter(2).response(404).bytes() + s.bytes;
                        r.holdOpen = true;
                        return r;
                    })
                    .ok());
    point(server);
    Collector parts;
    lvc_ = LVC_Start(2, &Collector::callback, &parts, nullptr, nullptr);
    EXPECT_TRUE(parts.waitFor([&](const auto& p) { return inOrderEndingWithLast(p, s.payloads); }));
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(LiveViewClientTest, BrokenFramingMakesTheClientReconnect) {
    // Far longer than a header line and without a line end, so the header buffer fills before a
    // line is complete.
    const std::string noLineEnd(70000, 'x');
    const struct {
        const char* name;
        int product;
        std::string firstReply;
    } kCases[] = {
        {"oversize part", 1,
         "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 10000001\r\n\r\n"},
        {"oversize part, product 0", 0,
         MultipartWriter(0).response().bytes() + "--zssframe\r\nContent-Length: 99999999\r\n\r\n"},
        {"oversize part, product 2", 2,
         "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 10000001\r\n\r\n"},
        {"full header buffer", 1, "HTTP/1.1 200 OK\r\n" + noLineEnd},
        {"full header buffer, product 2", 2, "HTTP/1.1 200 OK\r\n" + noLineEnd},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Stream s = makeStream(c.product, false, 3, 400, 3);
        LiveViewServer server;
        ASSERT_TRUE(server
                        .start([&](int index, const std::string&) {
                            Reply r;
                            r.bytes = index == 0 ? c.firstReply : s.bytes;
                            // The bad reply stays open and carries no body, so the client has to
                            // leave because of the header alone, not because the server closed or
                            // the data ran out.
                            r.holdOpen = true;
                            return r;
                        })
                        .ok());
        point(server);
        Collector parts;
        Running lvc(LVC_Start(c.product, &Collector::callback, &parts, nullptr, nullptr));
        const auto expected = delivered(c.product, s);
        EXPECT_TRUE(
            parts.waitFor([&](const auto& p) { return inOrderEndingWithLast(p, expected); }));
        EXPECT_EQ(server.connectionCount(), 2);
    }
}

TEST_F(LiveViewClientTest, AudioClientOfProductZeroKeepsReconnecting) {
    Stream audio = makeStream(0, true, 2, 100, 4);
    LiveViewServer server;
    ASSERT_TRUE(server
                    .start([&](int, const std::string&) {
                        Reply r;
                        // The reply is not held open, so each connection ends after its two parts
                        // and both clients have to come back.
                        r.bytes = audio.bytes;
                        return r;
                    })
                    .ok());
    point(server);
    Collector video;
    Collector sound;
    lvc_ = LVC_Start(0, &Collector::callback, &video, &Collector::callback, &sound);
    // Two connections are the first starts; the other four are reconnects.
    EXPECT_TRUE(server.waitForConnections(6, 5s)) << "video and audio clients keep coming back";
    LVC_Stop(lvc_);
    // Cleared so that TearDown does not stop the handle again.
    lvc_ = nullptr;
    // Checked after the stop, when no callback can still be on its way. Every reply held two audio
    // parts, yet none was delivered.
    EXPECT_TRUE(sound.parts().empty());
}

TEST_F(LiveViewClientTest, StopDuringConnectWaitReturnsWithinOneWait) {
    LiveViewServer server;
    ASSERT_TRUE(server.startUnanswered().ok());
    point(server);
    Collector parts;
    Running lvc(LVC_Start(1, &Collector::callback, &parts, &Collector::callback, &parts));
    std::this_thread::sleep_for(300ms);  // both clients are inside their 3-second connect wait
    const auto start = Clock::now();
    lvc.stop();
    // About 2.7 seconds of the connect wait remain at this point, so a stop that simply waited it
    // out would exceed the limit.
    EXPECT_LT(Clock::now() - start, 2500ms);
    EXPECT_TRUE(parts.parts().empty());
}

TEST_F(LiveViewClientTest, StopDuringReceiveWaitReturnsAndNoPartFollows) {
    Stream s = makeStream(2, false, 3, 500, 11);
    LiveViewServer server;
    ASSERT_TRUE(server
                    .start([&](int, const std::string&) {
                        Reply r;
                        r.bytes = s.bytes;
                        r.holdOpen = true;
                        return r;
                    })
                    .ok());
    point(server);
    Collector parts;
    Running lvc(LVC_Start(2, &Collector::callback, &parts, nullptr, nullptr));
    ASSERT_TRUE(parts.waitFor([&](const auto& p) { return inOrderEndingWithLast(p, s.payloads); }));
    LVC_SetDisableTimeout(lvc.get(), 1);  // the receive now waits without a limit
    // Gives the client time to begin a receive under the new setting; otherwise the stop might
    // meet one that still has a time limit.
    std::this_thread::sleep_for(100ms);
    const auto start = Clock::now();
    lvc.stop();
    EXPECT_LT(Clock::now() - start, 1500ms);
    // The count is taken after the stop and compared with a later one to catch a callback that
    // outlived it.
    const size_t count = parts.parts().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(parts.parts().size(), count);
}

TEST_F(LiveViewClientTest, StopDuringABusyCallbackWaitsForIt) {
    Stream s = makeStream(1, false, 50, 2000, 12);
    LiveViewServer server;
    ASSERT_TRUE(server
                    .start([&](int, const std::string&) {
                        Reply r;
                        r.bytes = s.bytes;
                        r.holdOpen = true;
                        return r;
                    })
                    .ok());
    point(server);
    Collector parts;
    parts.setDelay(150ms);
    Running lvc(LVC_Start(1, &Collector::callback, &parts, nullptr, nullptr));
    // The part is recorded only 150 ms after the callback is entered, so the stop below normally
    // begins while the collector is still empty.
    ASSERT_TRUE(eventually([&] { return parts.entered() > 0; }));  // a callback is running
    lvc.stop();
    const size_t count = parts.parts().size();
    EXPECT_GE(count, 1u) << "the running callback finished before Stop returned";
    // Twice the length of a callback, so another one started after the stop would have finished
    // and been counted.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(parts.parts().size(), count) << "no part after Stop";
}

TEST_F(LiveViewClientTest, DisabledTimeoutKeepsAStalledBodyWhole) {
    // The camera stalls in the middle of a body for longer than a receive wait.
    Stream s = makeStream(2, false, 1, 3000, 30);
    // The offset lies well inside the 3,000-byte body, so the header and part of the body arrive
    // before the stall.
    const size_t stallAt = s.delimiterOffsets.front() + 1500;
    auto serve = [&](LiveViewServer& server) {
        return server.start([&](int, const std::string&) {
            Reply r;
            r.bytes = s.bytes;
            r.splits = {stallAt};
            r.pause = 2600ms;
            r.holdOpen = true;
            return r;
        });
    };
    LiveViewServer patient;
    LiveViewServer hasty;
    ASSERT_TRUE(serve(patient).ok());
    ASSERT_TRUE(serve(hasty).ok());
    Collector withoutLimit;
    Collector withLimit;
    // Only the third port is used by product 2, so the other two can be 0.
    testing::pointAt(0, 0, patient.port());
    Running a(LVC_Start(2, &Collector::callback, &withoutLimit, nullptr, nullptr));
    LVC_SetDisableTimeout(a.get(), 1);
    // The first client has to be connected before the port changes, or it could end up at the
    // second server.
    ASSERT_TRUE(patient.waitForConnections(1, 2s));
    testing::pointAt(0, 0, hasty.port());
    Running b(LVC_Start(2, &Collector::callback, &withLimit, nullptr, nullptr));
    ASSERT_TRUE(hasty.waitForConnections(1, 2s));

    // The limit is well above the 2.6-second stall. The second server started its stall slightly
    // later, hence the short sleep before the other collector is checked.
    EXPECT_TRUE(withoutLimit.waitFor([&](const auto& p) { return p == s.payloads; }, 6s));
    // With the time limit the stalled body is given up; its rest is no part.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(withLimit.parts().empty());
    EXPECT_EQ(patient.connectionCount(), 1);
    EXPECT_EQ(hasty.connectionCount(), 1) << "product 2 stays on its connection after a time-out";
}

TEST_F(LiveViewClientTest, OneShotCountsOnlyDeliveredBytes) {
    // A result of 0 means a part was delivered and 1 that the attempts ran out. Each attempt is
    // one connection: two refusals and a success make three. Product 0 loses the only part of its
    // first connection but delivers that of the second, so it needs two attempts.
    const struct {
        const char* name;
        int product;
        int notFoundConnections;  // the first connections answer 404
        int attempts;
        int result;
        int connections;
    } kCases[] = {
        {"product 1", 1, 0, 30, 0, 1},
        {"product 2", 2, 0, 30, 0, 1},
        {"product 0 drops its first attempt's part", 0, 0, 30, 0, 2},
        {"product 1 after two refusals", 1, 2, 30, 0, 3},
        {"attempts run out", 1, 100, 3, 1, 3},
        {"product 0 with one attempt delivers nothing", 0, 0, 1, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Stream s = makeStream(c.product, false, 1, 3000, 20);
        LiveViewServer server;
        ASSERT_TRUE(server
                        .start([&](int index, const std::string&) {
                            Reply r;
                            r.bytes = index < c.notFoundConnections
                                          ? MultipartWriter(c.product).response(404).bytes()
                                          : s.bytes;
                            return r;
                        })
                        .ok());
        point(server);
        Collector parts;
        // The call returns only when it is finished, so the collector is checked without waiting.
        EXPECT_EQ(LVC_OneShot(c.product, &Collector::callback, &parts, c.attempts), c.result);
        EXPECT_EQ(server.connectionCount(), c.connections);
        if (c.result == 0) {
            EXPECT_EQ(parts.parts(), s.payloads);
        } else {
            EXPECT_TRUE(parts.parts().empty()) << "never called with no bytes";
        }
    }
}

TEST_F(LiveViewClientTest, UnknownProductHasNoClient) {
    Collector parts;
    // Product numbers on both sides of 0 to 2 are refused: the start returns null and the one-shot
    // returns its failure result.
    EXPECT_EQ(LVC_Start(3, &Collector::callback, &parts, nullptr, nullptr), nullptr);
    EXPECT_EQ(LVC_OneShot(-1, &Collector::callback, &parts, 3), 1);
    // A failed start leaves the caller with a null handle, so both calls have to accept one.
    LVC_Stop(nullptr);
    LVC_SetDisableTimeout(nullptr, 1);
}

}  // namespace
}  // namespace camera
