/*
 * Splits one body into two records: the notify words first, the camera status straight after them.
 * Expect is asked for their combined size, so a single check covers both decodes.
 */
#include "camera/protocol/CNotifyDscStatParser.h"

#include "camera/protocol/CPacketParser.h"

bool CNotifyDscStatParser::GetDscNotify(const uint8_t* packet, size_t size, _notify_t_* notify,
                                        _dsc_status_t_* status) {
    if (notify == nullptr || status == nullptr) {
        return false;
    }
    *notify = _notify_t_{};
    const uint8_t* body =
        CPacketParser::Expect(packet, size, CMD_NOTIFY_DSC_STATUS, 2,
                              _notify_t_::kSize + _dsc_status_t_::kSize, "status notification");
    if (body == nullptr) {
        return false;
    }
    *notify = _notify_t_::Decode(body);
    *status = _dsc_status_t_::Decode(body + _notify_t_::kSize);
    return true;
}
