/*
 * Decodes the notify words of a system message once CPacketParser::Expect has matched the command,
 * one element and the record size; otherwise the words stay at their defaults.
 */
#include "camera/protocol/CNotifyDscSysMsgParser.h"

#include <cstring>

#include "camera/protocol/CPacketParser.h"

bool CNotifyDscSysMsgParser::GetDscNotify(const uint8_t* packet, size_t size, _notify_t_* out) {
    if (out == nullptr) {
        return false;
    }
    *out = _notify_t_{};
    const uint8_t* body = CPacketParser::Expect(packet, size, CMD_NOTIFY_DSC_SYSTEM_MSG, 1,
                                                _notify_t_::kSize, "_notify_t_");
    if (body == nullptr) {
        return false;
    }
    *out = _notify_t_::Decode(body);
    return true;
}
