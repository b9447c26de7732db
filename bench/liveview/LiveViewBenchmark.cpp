// Live-view reading: parse throughput per dialect with 1 MB parts, bytes copied per delivered
// byte, the time from the last byte of a part on the wire to its callback, and how often a
// client comes back to a camera that refuses every stream start.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/liveview/LVC.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/liveview/MemorySource.h"
#include "camera/liveview/MultipartReader.h"
#include "camera/liveview/SocketBuffer.h"
#include "liveviewserver/LiveViewServer.h"
#include "liveviewserver/MultipartWriter.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {

// The initializer of a local static runs once, so each benchmark can call this first and later
// calls change nothing.
void quietLog() {
    static bool done = [] {
        platform::Log::setSinkForTesting([](std::string_view) {});
        return true;
    }();
    (void)done;
}

// Repeatable filler that looks random: the same size and seed give the same bytes, so runs can be
// compared.
std::string payload(size_t size, uint32_t seed) {
    std::string p(size, '\0');
    uint32_t x = seed + 1;
    for (auto& c : p) {
        // Unsigned arithmetic wraps at 32 bits by definition. The top byte is used because the low
        // bits of such a generator repeat after short periods. Seed 0 starts at x = 1, which
        // becomes 1015568748 and gives 60 as the first byte.
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return p;
}

// The stream of eight parts is built once, outside the timed loop. Source, buffer and reader are
// made anew in each iteration, since a source that has been read to its end has nothing left to
// parse.
void BM_ParseStream(benchmark::State& state) {
    quietLog();
    const int product = static_cast<int>(state.range(0));
    const size_t partBytes = static_cast<size_t>(state.range(1));
    const int kParts = 8;
    liveviewserver::MultipartWriter w(product);
    w.response();
    for (int i = 0; i < kParts; ++i) {
        w.part("image/jpeg", payload(partBytes, i));
    }
    const std::string bytes = w.bytes();
    uint64_t buffered = 0;
    uint64_t parts = 0;
    for (auto _ : state) {
        camera::MemorySource source(bytes, 65536);
        camera::SocketBuffer buffer(source);
        camera::MultipartReader reader(product, false, buffer);
        reader.beginConnection(product == 0);
        // The first callback answers false each time, so reading goes on until the source runs
        // out.
        reader.readStream([] { return false; },
                          [&](std::vector<uint8_t>&& part) {
                              ++parts;
                              benchmark::DoNotOptimize(part.data());
                          });
        // The buffer is new in each iteration, so its total covers one pass and has to be added up
        // here. The ratio below divides the sum by the bytes of all the passes.
        buffered += buffer.bufferedTotal();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    // Bytes received straight into a part cost no copy; each byte that came in through the
    // line buffer is copied once more. Counted over everything received.
    state.counters["copies_per_frame"] =
        static_cast<double>(buffered) / static_cast<double>(state.iterations() * bytes.size());
    // kAvgIterations divides the sum by the iterations: 80 parts over 10 iterations are shown as
    // 8.
    state.counters["parts"] =
        benchmark::Counter(static_cast<double>(parts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParseStream)
    ->ArgNames({"product", "part_bytes"})
    ->Args({0, 1 << 20})
    ->Args({1, 1 << 20})
    ->Args({2, 1 << 20})
    ->Unit(benchmark::kMillisecond);

// The client connects to this process; each iteration writes one part and waits for it.
struct Arrival {
    // Guards count, which the callback raises and the benchmark reads from another thread.
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;
    // Static so that it fits a plain function pointer; the object comes back through user. It must
    // therefore stay alive until LVC_Stop() has returned.
    static void callback(const uint8_t*, int32_t, void* user) {
        auto* self = static_cast<Arrival*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->count;
        self->cv.notify_all();
    }
};

// A hostile stream: one-byte parts that each announce 9,999,999 bytes and are cut short by
// the next boundary. The cost should follow the bytes sent, not the bytes announced.
void BM_PartsClaimingTenMegabytes(benchmark::State& state) {
    quietLog();
    const int parts = static_cast<int>(state.range(0));
    // The stream opens with one complete part, whose four bytes match its announced length.
    std::string bytes =
        "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=zssframe\r\n\r\n"
        "--zssframe\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\nAAAA\r\n";
    for (int i = 0; i < parts; ++i) {
        // This adds 42 bytes per part. 450 parts are 18,900 bytes on the wire that announce about
        // 4.5 GB.
        bytes += "--zssframe\r\nContent-Length: 9999999\r\n\r\nX\r\n";
    }
    for (auto _ : state) {
        camera::MemorySource source(bytes, 65536);
        camera::SocketBuffer buffer(source);
        camera::MultipartReader reader(0, false, buffer);
        reader.beginConnection(true);
        reader.readStream(
            [] { return false; },
            [&](std::vector<uint8_t>&& part) { benchmark::DoNotOptimize(part.data()); });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["stream_KB"] = static_cast<double>(bytes.size()) / 1024.0;
}
// The second run sends ten times as many short parts, so a cost that follows the bytes sent should
// grow about tenfold.
BENCHMARK(BM_PartsClaimingTenMegabytes)->Arg(450)->Arg(4500)->Unit(benchmark::kMillisecond);

// Acts as the camera on a loopback socket: it accepts the client, reads its request, sends the
// response head once and then one part per iteration. Writing by hand fixes the moment at which
// the last byte has been handed to the system.
void BM_LastByteToCallback(benchmark::State& state) {
    quietLog();
    const int product = static_cast<int>(state.range(0));
    char dir[] = "/tmp/zss-lvbench-XXXXXX";
    if (mkdtemp(dir) != nullptr) {
        setenv("XDG_CONFIG_HOME", dir, 1);
    }
    // The port is left at 0, so the system picks a free one and getsockname() reads it back.
    // Listening begins before the client starts, so its connection can queue until accept() takes
    // it.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener, 4);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    // Both kinds of camera point at the same listener, so one set of settings serves all three
    // products. They are registered before LVC_Start().
    platform::UserDefaults::standard().registerDefaults(platform::Dictionary{
        {camera::LiveViewSettings::kSingleLensAddressKey, "127.0.0.1"},
        {camera::LiveViewSettings::kDualLensAddressKey, "127.0.0.1"},
        {camera::LiveViewSettings::kSingleLensVideoPortKey, port},
        {camera::LiveViewSettings::kDualLensPortKey, port},
    });
    Arrival arrival;
    LiveViewContext* lvc = LVC_Start(product, &Arrival::callback, &arrival, nullptr, nullptr);
    int peer = accept(listener, nullptr, nullptr);
    int one = 1;
    // Without this the system may hold back a small last segment until earlier data is
    // acknowledged, and that delay would be counted as the client's.
    setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The request is taken off the socket and its contents are not used.
    char request[1024];
    (void)!recv(peer, request, sizeof request, 0);

    const std::string body = payload(static_cast<size_t>(state.range(1)), 3);
    liveviewserver::MultipartWriter head(product);
    head.response();
    // A send may accept just some of the bytes, so the rest is sent until nothing is left.
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a signal that ends
    // the process.
    auto send = [&](const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        return true;
    };
    send(head.bytes());
    int seen = 0;
    int partsSent = 0;
    auto sendPart = [&] {
        liveviewserver::MultipartWriter w(product);
        w.part("image/jpeg", body);
        // Between parts the boundary line follows the previous body's CR LF.
        send(partsSent++ > 0 ? "\r\n" + w.bytes() : w.bytes());
    };
    auto oneRound = [&](benchmark::State& s) {
        sendPart();
        // Taken after the whole part has been handed over, so building and sending it are not
        // timed.
        const auto sentAt = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(arrival.mutex);
        // Comparing with seen also catches a callback that ran before the wait began. If none
        // comes within 2 seconds, the round is recorded as about that long.
        arrival.cv.wait_for(lock, std::chrono::seconds(2), [&] { return arrival.count > seen; });
        seen = arrival.count;
        s.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sentAt).count());
    };
    // This part raises no count, so it goes out before the loop; otherwise the first round would
    // wait for its full limit.
    if (product == 0) {
        sendPart();  // the first part after a connect is never delivered
    }
    for (auto _ : state) {
        oneRound(state);
    }
    // The client is stopped while its socket and arrival still exist, as its callback writes to
    // arrival.
    LVC_Stop(lvc);
    close(peer);
    close(listener);
}
BENCHMARK(BM_LastByteToCallback)
    ->ArgNames({"product", "part_bytes"})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Args({2, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A camera that answers every stream start with 404: connections per second over the first
// seconds of a live view (products 0 and 1 give up on the status and connect again).
void BM_ReconnectsToARefusingCamera(benchmark::State& state) {
    quietLog();
    char dir[] = "/tmp/zss-lvbench-XXXXXX";
    if (mkdtemp(dir) != nullptr) {
        setenv("XDG_CONFIG_HOME", dir, 1);
    }
    const int product = static_cast<int>(state.range(0));
    // The length of the observation in seconds comes from the second argument.
    const auto window = std::chrono::seconds(state.range(1));
    for (auto _ : state) {
        liveviewserver::LiveViewServer server;
        // Each request gets the same 404 whatever it asks for. The product is captured by value,
        // so the handler does not depend on this function's variables.
        const platform::Status started = server.start([product](int, const std::string&) {
            liveviewserver::Reply reply;
            reply.bytes = liveviewserver::MultipartWriter(product).response(404).bytes();
            return reply;
        });
        if (!started) {
            state.SkipWithError(started.message().c_str());
            return;
        }
        // Registered after the server has started, because its port is read from the running
        // server.
        platform::UserDefaults::standard().registerDefaults(platform::Dictionary{
            {camera::LiveViewSettings::kSingleLensAddressKey, "127.0.0.1"},
            {camera::LiveViewSettings::kSingleLensVideoPortKey, static_cast<int>(server.port())},
        });
        // Needed as the callback's target; its count is not read here.
        Arrival arrival;
        const auto begin = std::chrono::steady_clock::now();
        LiveViewContext* lvc = LVC_Start(product, &Arrival::callback, &arrival, nullptr, nullptr);
        // This thread only sleeps while the client and server run on their own.
        std::this_thread::sleep_for(window);
        // Read before the client is stopped, so the count and the elapsed time cover nearly the
        // same span. 10 connections in 5 seconds give 2 per second.
        const int connections = server.connectionCount();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        LVC_Stop(lvc);
        server.stop();
        state.SetIterationTime(seconds);
        state.counters["connections"] = connections;
        state.counters["connections_per_s"] = connections / seconds;
    }
}
// The two windows show whether the rate falls over time: a client that waits longer between
// attempts has a lower rate over 20 seconds than over 5.
BENCHMARK(BM_ReconnectsToARefusingCamera)
    ->ArgNames({"product", "seconds"})
    ->Args({1, 5})
    ->Args({1, 20})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
