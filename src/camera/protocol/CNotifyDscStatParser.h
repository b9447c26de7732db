#pragma once
// Reads a NOTIFY_DSC_STATUS notification: the notify words and the new camera status.
// Reads are bounded by the packet. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/ProtocolTypes.h"

class CNotifyDscStatParser {
public:
    // notify is cleared first; status is overwritten only on success.
    static bool GetDscNotify(const uint8_t* packet, size_t size, _notify_t_* notify,
                             _dsc_status_t_* status);
};
