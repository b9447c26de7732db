/*
 * Lets CPacketParser::Expect vet command, element count and size, then decodes the status; a
 * refused packet leaves a default status, so a stale one never survives a failure.
 */
#include "camera/protocol/CDscStatParser.h"

#include <cstring>

#include "camera/protocol/CPacketParser.h"

bool CDscStatParser::GetStatus(const uint8_t* packet, size_t size, _dsc_status_t_* out) {
    if (out == nullptr) {
        return false;
    }
    *out = _dsc_status_t_{};
    const uint8_t* body = CPacketParser::Expect(packet, size, CMD_GET_DSC_STATUS, 1,
                                                _dsc_status_t_::kSize, "_dsc_status_t_");
    if (body == nullptr) {
        return false;
    }
    *out = _dsc_status_t_::Decode(body);
    return true;
}
