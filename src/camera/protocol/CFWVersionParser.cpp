/*
 * Decodes the firmware record only after CPacketParser::Expect returns a body for the command and
 * record size; without one the caller gets false and a default record.
 */
#include "camera/protocol/CFWVersionParser.h"

#include <cstring>

#include "camera/protocol/CPacketParser.h"

bool CFWVersionParser::GetFWVersion(const uint8_t* packet, size_t size, _update_fw_infor_t_* out) {
    if (out == nullptr) {
        return false;
    }
    *out = _update_fw_infor_t_{};
    const uint8_t* body = CPacketParser::Expect(packet, size, CMD_GET_UPDATE_FW_INFOR, 1,
                                                _update_fw_infor_t_::kSize, "_update_fw_infor_t_");
    if (body == nullptr) {
        return false;
    }
    *out = _update_fw_infor_t_::Decode(body);
    return true;
}
