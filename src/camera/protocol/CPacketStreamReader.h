#pragma once
// Cuts one camera packet at a time from a byte stream (a socket, or memory in tests and fuzzing).
// Lengths from the peer are checked in 64 bits against fixed limits before anything is
// allocated; every fixed-size part is read in a loop until it is complete.
// One thread at a time.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

class CPacketStreamReader {
public:
    // Like recv(2): bytes read, 0 when the peer closed, -1 with errno (EAGAIN: nothing in time).
    using Receive = std::function<ssize_t(uint8_t* buffer, size_t length)>;

    enum class Report {
        None,        // nothing to report (a failure before or inside the header)
        DeviceName,  // the camera asked for the device name
        Heartbeat,   // the camera sent a heartbeat
        Packet,      // command, code and the packet (empty when it had no element data)
    };

    struct Result {
        bool headerRead = false;  // a whole header arrived: a sign of life
        Report report = Report::None;
        uint32_t command = 0;
        uint32_t code = 0;
        // Header, descriptors and element data, without the end marker.
        std::vector<uint8_t> packet;
        bool ok = false;  // the packet ended with a good end marker
    };

    // Failed receive calls (EAGAIN or EINTR) tolerated per part before giving up.
    static constexpr int kReceiveTries = 5;

    static Result ReadPacket(const Receive& receive);

private:
    static bool ReadExact(const Receive& receive, uint8_t* buffer, size_t length,
                          const char* where);
};
