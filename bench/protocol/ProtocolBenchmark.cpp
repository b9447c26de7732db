// Camera protocol speed: one request from the QWF_ call to its callback against the simulated
// camera on 127.0.0.1, and the packet stream reader's throughput at small and large reads.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "CameraSimulator.h"
#include "camera/protocol/CPacketStreamReader.h"
#include "camera/protocol/QWF.h"
#include "platform/Log.h"
#include "platform/Semaphore.h"

namespace {

// Times the camera protocol at two levels. The round-trip benchmark passes a semaphore's address
// as the user value of the QWF_ calls; the callbacks cast it back and signal it, which wakes the
// benchmark thread. It connects once, then keeps a single request outstanding. The reader
// benchmark uses no socket: it builds 256 packets in memory and feeds them to CPacketStreamReader
// through a receive function that limits each read.
void answered(int, const _CameraStatus_t*, uint64_t user) {
    reinterpret_cast<platform::Semaphore*>(user)->signal();
}

void connected(int, const uint64_t*, uint64_t user) {
    reinterpret_cast<platform::Semaphore*>(user)->signal();
}

void BM_RequestRoundTrip(benchmark::State& state) {
    // Settings, if any are read, go to a scratch folder.
    char pattern[] = "/tmp/zss-protocol-bench.XXXXXX";
    if (const char* dir = mkdtemp(pattern)) {
        setenv("XDG_CONFIG_HOME", dir, 1);
    }
    platform::Log::setSinkForTesting([](std::string_view) {});
    camerasim::CameraSimulator sim;
    platform::Semaphore done;
    QWF_Initialize(nullptr, 0);
    // A refused call skips the wait, as no callback is then expected. The semaphore must outlive
    // the connection, since its address is handed out as a plain integer.
    if (QWF_Connect(sim.port(), "127.0.0.1", &connected, reinterpret_cast<uint64_t>(&done)) != 0 ||
        !done.waitFor(std::chrono::seconds(30))) {
        state.SkipWithError("no connection to the simulated camera");
        QWF_Terminate();
        return;
    }
    for (auto _ : state) {
        if (QWF_GetCameraStatus(&answered, reinterpret_cast<uint64_t>(&done)) != 0) {
            state.SkipWithError("request refused");
            break;
        }
        // Waiting here before the next request makes one iteration one full round trip.
        done.wait();
    }
    state.SetItemsProcessed(state.iterations());
    QWF_Terminate();
    platform::Log::setSinkForTesting({});
}
// The thread sleeps while it waits, so CPU time would leave out most of the trip.
BENCHMARK(BM_RequestRoundTrip)->UseRealTime();

void BM_PacketReaderThroughput(benchmark::State& state) {
    const size_t chunk = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> stream;
    for (int i = 0; i < 256; ++i) {
        const auto p = camerasim::CameraSimulator::Build(
            1002, camerasim::kAckSuccess, 0, {{0, camerasim::CameraSimulator::StatusElement({})}});
        stream.insert(stream.end(), p.begin(), p.end());
    }
    for (auto _ : state) {
        // Rewinding here lets each iteration read the same 256 packets again.
        size_t at = 0;
        auto receive = [&](uint8_t* out, size_t length) -> ssize_t {
            if (at >= stream.size()) {
                return 0;
            }
            // With chunk 1, a request for 8 bytes gets 1; with 65536 it gets all 8 if that many
            // are left.
            const size_t n = std::min({length, stream.size() - at, chunk});
            std::memcpy(out, stream.data() + at, n);
            at += n;
            return static_cast<ssize_t>(n);
        };
        for (int i = 0; i < 256; ++i) {
            CPacketStreamReader::Result r = CPacketStreamReader::ReadPacket(receive);
            benchmark::DoNotOptimize(r.packet.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_PacketReaderThroughput)->Arg(1)->Arg(65536);

}  // namespace
