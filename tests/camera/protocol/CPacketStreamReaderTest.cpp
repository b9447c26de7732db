// Cutting packets from a byte stream: the same messages whatever the write sizes, and a table of
// broken streams that must fail cleanly.

#include "camera/protocol/CPacketStreamReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "CameraSimulator.h"
#include "ProtocolTestSupport.h"

using camerasim::CameraSimulator;
using Report = CPacketStreamReader::Report;
using namespace prototest;

namespace {

// Hands out the bytes in chunks of at most `chunk`; a negative entry in `failures` makes that
// call fail with EAGAIN first.
struct MemorySource {
    std::vector<uint8_t> bytes;
    // 0 means no limit: a call then gets as much as it asked for, up to what is left.
    size_t chunk = 0;
    // Counts down by one per call. While it is above zero a call returns -1 with errno EAGAIN and
    // `at` stays put, so no byte is lost.
    int eagainFirst = 0;
    size_t at = 0;

    ssize_t operator()(uint8_t* out, size_t length) {
        if (eagainFirst > 0) {
            --eagainFirst;
            errno = EAGAIN;
            return -1;
        }
        if (at >= bytes.size()) {
            // Zero stands for the end of the stream, as read() gives on a closed connection.
            return 0;
        }
        size_t n = std::min(length, bytes.size() - at);
        if (chunk != 0) {
            n = std::min(n, chunk);
        }
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    }
};

// One ReadPacket result cut down to what the tests compare. The packet is kept as its size, so its
// bytes are not checked here.
struct Seen {
    Report report;
    uint32_t command;
    uint32_t code;
    size_t size;
    bool ok;
    bool operator==(const Seen& o) const {
        return report == o.report && command == o.command && code == o.code && size == o.size &&
               ok == o.ok;
    }
};

// Takes the source by value, so each run starts at its first byte, while the lambda refers to that
// one copy and the position carries over from packet to packet. The failing result is stored
// before the loop ends, and the bound of 100 stops a reader that never fails.
std::vector<Seen> readAll(MemorySource source) {
    std::vector<Seen> seen;
    for (int i = 0; i < 100; ++i) {
        CPacketStreamReader::Result r = CPacketStreamReader::ReadPacket(
            [&source](uint8_t* b, size_t n) { return source(b, n); });
        seen.push_back({r.report, r.command, r.code, r.packet.size(), r.ok});
        if (!r.ok) {
            break;
        }
    }
    return seen;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Six messages back to back, of different kinds, with and without elements, so a wrong length in
// one would shift the start of the next.
std::vector<uint8_t> sampleStream() {
    return join({
        CameraSimulator::Build(1002, camerasim::kAckSuccess, 0,
                               {{0, std::vector<uint8_t>(224, 1)}}),
        CameraSimulator::Build(2002, camerasim::kSynHeartbeat, 0, {}),
        CameraSimulator::Build(2001, camerasim::kSynRequest, 0, {}),
        CameraSimulator::Build(3003, camerasim::kSynNotify, 0, {{0, words(8, {{4, 0x90000001}})}}),
        CameraSimulator::Build(1001, camerasim::kAckSessionOk, 0, {}),
        CameraSimulator::Build(1017, camerasim::kSynRequest, 0, {}),
    });
}

TEST(CPacketStreamReader, ChunkSizesGiveTheSameMessages) {
    // Packets without elements come back with size 0, even the 1001 answer reported as Packet. The
    // 1017 request is reported as None but is still ok, so reading goes on to the next header; the
    // last None is not ok and ends the run.
    const std::vector<Seen> expected = {
        {Report::Packet, 1002, camerasim::kAckSuccess, 64 + 24 + 224, true},
        {Report::Heartbeat, 2002, camerasim::kSynHeartbeat, 0, true},
        {Report::DeviceName, 2001, camerasim::kSynRequest, 0, true},
        {Report::Packet, 3003, camerasim::kSynNotify, 64 + 24 + 8, true},
        {Report::Packet, 1001, camerasim::kAckSessionOk, 0, true},
        {Report::None, 1017, camerasim::kSynRequest, 0, true},
        {Report::None, 0, 0, 0, false},  // the stream's end
    };
    // 0 hands over all that is asked for, 7 splits the header and its 4-byte words at uneven
    // places, and 1 needs a separate read for each byte.
    for (size_t chunk : {size_t{0}, size_t{7}, size_t{1}}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(expected, readAll({sampleStream(), chunk}));
    }
}

TEST(CPacketStreamReader, RejectsBrokenStreams) {
    const std::vector<uint8_t> status = CameraSimulator::Build(1002, camerasim::kAckSuccess, 0,
                                                               {{0, std::vector<uint8_t>(224, 1)}});
    auto patched = [](std::vector<uint8_t> b, size_t offset, uint32_t value) {
        CameraSimulator::Put32(b, offset, value);
        return b;
    };
    auto cut = [](const std::vector<uint8_t>& b, size_t n) {
        return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(n));
    };
    std::vector<uint8_t> badFooter = status;
    // The end marker's last byte should be 0, so the packet itself stays whole and just the marker
    // is wrong.
    badFooter[badFooter.size() - 1] = 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int eagain;
        Seen first;
        // Tells a failure before the 64-byte header was complete from one after it. Refused
        // lengths still count as a header read.
        bool headerRead;
    };
    // The status stream is 64 + 24 + 224 + 8 = 320 bytes. Cutting it at 200 ends inside the body,
    // and the result then carries the fail code instead of the header's code. Cutting off the last
    // 8 bytes leaves a whole 312-byte packet, which is returned but not ok. 65 elements or a
    // payload of 1 MiB plus one byte are refused from the header alone, with no packet bytes
    // returned.
    const Case cases[] = {
        {"empty stream", {}, 0, {Report::None, 0, 0, 0, false}, false},
        {"five bytes", cut(status, 5), 0, {Report::None, 0, 0, 0, false}, false},
        {"stray end marker",
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         0,
         {Report::None, 0, 0, 0, false},
         false},
        {"short header", cut(status, 40), 0, {Report::None, 0, 0, 0, false}, false},
        {"too many elements",
         patched(status, 28, 65),
         0,
         {Report::None, 1002, camerasim::kAckSuccess, 0, false},
         true},
        {"payload too large",
         patched(status, 4, (1u << 20) + 1),
         0,
         {Report::None, 1002, camerasim::kAckSuccess, 0, false},
         true},
        {"lengths that overflow 32 bits",
         patched(patched(status, 4, 0xFFFFFFFF), 28, 0xFFFFFFFF),
         0,
         {Report::None, 1002, camerasim::kAckSuccess, 0, false},
         true},
        {"body cut short",
         cut(status, 200),
         0,
         {Report::Packet, 1002, camerasim::kAckFail, 0, false},
         true},
        {"bad end marker",
         badFooter,
         0,
         {Report::Packet, 1002, camerasim::kAckSuccess, 312, false},
         true},
        {"missing end marker",
         cut(status, status.size() - 8),
         0,
         {Report::Packet, 1002, camerasim::kAckSuccess, 312, false},
         true},
        {"heartbeat with data",
         CameraSimulator::Build(2002, camerasim::kSynHeartbeat, 0,
                                {{0, std::vector<uint8_t>(16, 3)}}),
         0,
         {Report::Heartbeat, 2002, camerasim::kSynHeartbeat, 0, false},
         true},
        {"four slow reads are waited for",
         status,
         4,
         {Report::Packet, 1002, camerasim::kAckSuccess, 312, true},
         true},
        {"five slow reads give up", status, 5, {Report::None, 0, 0, 0, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source{c.bytes, 0, c.eagain};
        CPacketStreamReader::Result r = CPacketStreamReader::ReadPacket(
            [&source](uint8_t* b, size_t n) { return source(b, n); });
        EXPECT_EQ(c.first, (Seen{r.report, r.command, r.code, r.packet.size(), r.ok}));
        EXPECT_EQ(c.headerRead, r.headerRead);
    }
}

}  // namespace
