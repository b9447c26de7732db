/*
 * Turns a one-element CMD_GET_PRIVATE_PROFILE packet into a profile struct; out is reset before
 * CPacketParser::Expect checks the packet, so after a failure it holds defaults and not an old
 * profile.
 */
#include "camera/protocol/CPrivateProfileParser.h"

#include <cstring>

#include "camera/protocol/CPacketParser.h"

bool CPrivateProfileParser::GetPrivateProfile(const uint8_t* packet, size_t size,
                                              _private_profile_t_* out) {
    if (out == nullptr) {
        return false;
    }
    *out = _private_profile_t_{};
    const uint8_t* body = CPacketParser::Expect(packet, size, CMD_GET_PRIVATE_PROFILE, 1,
                                                _private_profile_t_::kSize, "_private_profile_t_");
    if (body == nullptr) {
        return false;
    }
    *out = _private_profile_t_::Decode(body);
    return true;
}
