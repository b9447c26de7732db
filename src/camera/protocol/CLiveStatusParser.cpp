/*
 * Hands back the live-stream status decoded from the body that CPacketParser::Expect accepts; when
 * it accepts none, the result is false and the status stays at its defaults.
 */
#include "camera/protocol/CLiveStatusParser.h"

#include <cstring>

#include "camera/protocol/CPacketParser.h"

bool CLiveStatusParser::GetLiveStat(const uint8_t* packet, size_t size, live_status_t* out) {
    if (out == nullptr) {
        return false;
    }
    *out = live_status_t{};
    const uint8_t* body = CPacketParser::Expect(packet, size, CMD_LIVE_STREAM, 1,
                                                live_status_t::kSize, "live_status_t");
    if (body == nullptr) {
        return false;
    }
    *out = live_status_t::Decode(body);
    return true;
}
