#pragma once
// Reads a NOTIFY_DSC_PARA_CHANGE notification (2 or 39 elements) into a wifi_info, and prints
// it as the diagnostic dump. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/CWiFiInoParserBase.h"

class CNotifyDscParaChgParser : public CWiFiInoParserBase {
public:
    // notify and info are cleared first; info's ID becomes the notify's para word.
    static bool GetDscNotify(const uint8_t* packet, size_t size, _notify_t_* notify,
                             wifi_info* info);
    // The dump: the notify words, the reported type, then that type's section (all when 0).
    static void Dump(const _notify_t_& notify, const wifi_info& info);
};
