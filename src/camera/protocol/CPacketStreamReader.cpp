/*
 * Reads one packet in order: 8 bytes, the rest of the header, an optional body and the end marker.
 * Every part goes through ReadExact, so a short read ends the packet at that point. The report
 * field and ok are independent: report says what was recognised, ok turns true only after a good
 * end marker, and a result may carry a report while ok is false.
 */
#include "camera/protocol/CPacketStreamReader.h"

#include <cerrno>
#include <cstring>

#include "camera/protocol/ProtocolTypes.h"
#include "platform/Log.h"

bool CPacketStreamReader::ReadExact(const Receive& receive, uint8_t* buffer, size_t length,
                                    const char* where) {
    size_t done = 0;
    int failures = 0;
    while (done < length) {
        // Cleared so that a source returning -1 without setting errno is not taken for a retry
        // because of an older EAGAIN.
        errno = 0;
        const ssize_t n = receive(buffer + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        const int error = n < 0 ? errno : 0;
        // The count covers the whole part and is not reset by received bytes. A return of 0 means
        // the peer closed and is never retried.
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) &&
            ++failures < kReceiveTries) {
            continue;
        }
        platform::Log::format("[%d]SOCK_ERR(%d) %s:%d\r\n", static_cast<int>(done), error, where,
                              __LINE__);
        return false;
    }
    return true;
}

CPacketStreamReader::Result CPacketStreamReader::ReadPacket(const Receive& receive) {
    Result result;
    uint8_t header[wire::kHeaderSize];
    // The first 8 bytes are read alone because a stray end marker is that long; asking for a whole
    // header would wait for bytes that may not come.
    if (!ReadExact(receive, header, 8, "readHeader")) {
        return result;
    }
    if (std::memcmp(header, wire::kEndMarker, wire::kEndMarkerSize) == 0) {
        platform::Log::line("stray end marker in place of a packet header");
        return result;
    }
    if (!ReadExact(receive, header + 8, wire::kHeaderSize - 8, "readHeader")) {
        return result;
    }
    result.headerRead = true;
    const _packet_header_t_ h = _packet_header_t_::Decode(header);
    result.command = h.command;
    result.code = h.code;

    if (h.code == SYN_REQUEST) {
        if (h.command == CMD_GET_MOBILE_DEV_NAME) {
            result.report = Report::DeviceName;
        }
    } else if (h.code == SYN_HEARTBEAT) {
        result.report = Report::Heartbeat;
    } else if (h.payloadLength == 0) {
        result.report = Report::Packet;
    } else {
        if (h.elementCount > wire::kMaxElementCount || h.payloadLength > wire::kMaxPayloadBytes) {
            platform::Log::format("packet %s rejected: %u elements, payload %u bytes",
                                  GetCmdIdName(h.command), h.elementCount, h.payloadLength);
            return result;
        }
        const uint64_t rest = static_cast<uint64_t>(h.payloadLength) +
                              static_cast<uint64_t>(wire::kDescriptorSize) * h.elementCount;
        // With 2 elements and 100 payload bytes, rest is 100 + 48 = 148 and the packet holds 64 +
        // 148 = 212 bytes, the size CPacketParser::GetBody checks.
        result.packet.resize(wire::kHeaderSize + static_cast<size_t>(rest));
        std::memcpy(result.packet.data(), header, wire::kHeaderSize);
        result.report = Report::Packet;
        if (!ReadExact(receive, result.packet.data() + wire::kHeaderSize, static_cast<size_t>(rest),
                       "readBody")) {
            // The waiting request still hears of its command before the link is rebuilt.
            result.packet.clear();
            result.code = ACK_FAIL;
            return result;
        }
    }

    uint8_t footer[wire::kEndMarkerSize];
    if (!ReadExact(receive, footer, sizeof footer, "readFooter")) {
        return result;
    }
    if (std::memcmp(footer, wire::kEndMarker, sizeof footer) != 0) {
        platform::Log::format("packet %s rejected: bad end marker", GetCmdIdName(h.command));
        return result;
    }
    result.ok = true;
    return result;
}
