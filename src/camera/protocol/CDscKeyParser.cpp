/*
 * Checks a key acknowledgement through CPacketParser::Expect and copies the raw key bytes out
 * unchanged; a rejected packet leaves the caller with a cleared key, not an earlier one.
 */
#include "camera/protocol/CDscKeyParser.h"

#include <cstring>

#include "camera/protocol/CPacketParser.h"

bool CDscKeyParser::GetDscKey(const uint8_t* packet, size_t size, _dynamic_key_t_* out) {
    if (out == nullptr) {
        return false;
    }
    *out = _dynamic_key_t_{};
    const uint8_t* body = CPacketParser::Expect(packet, size, CMD_GET_DSC_KEY, 1,
                                                _dynamic_key_t_::kSize, "_dynamic_key_t_");
    if (body == nullptr) {
        return false;
    }
    std::memcpy(out->bytes, body, _dynamic_key_t_::kSize);
    return true;
}
