// Feeds arbitrary bytes to the packet stream reader, in chunk sizes taken from the input, and
// every packet it cuts out to the parsers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "camera/protocol/CDscKeyParser.h"
#include "camera/protocol/CDscStatParser.h"
#include "camera/protocol/CFWVersionParser.h"
#include "camera/protocol/CLiveStatusParser.h"
#include "camera/protocol/CNotifyDscParaChgParser.h"
#include "camera/protocol/CNotifyDscStatParser.h"
#include "camera/protocol/CNotifyDscSysMsgParser.h"
#include "camera/protocol/CPacketStreamReader.h"
#include "camera/protocol/CPrivateProfileParser.h"
#include "camera/protocol/CWiFiInfoParser.h"
#include "platform/Log.h"

namespace {

// Hands the same complete packet to each parser whatever command it carries, so a parser also
// meets packets meant for the others.
void parseAll(const std::vector<uint8_t>& p) {
    const uint8_t* b = p.data();
    const size_t n = p.size();
    _dsc_status_t_ status;
    CDscStatParser::GetStatus(b, n, &status);
    live_status_t live;
    CLiveStatusParser::GetLiveStat(b, n, &live);
    _dynamic_key_t_ key;
    CDscKeyParser::GetDscKey(b, n, &key);
    _private_profile_t_ profile;
    CPrivateProfileParser::GetPrivateProfile(b, n, &profile);
    _update_fw_infor_t_ firmware;
    CFWVersionParser::GetFWVersion(b, n, &firmware);
    _notify_t_ notify;
    CNotifyDscSysMsgParser::GetDscNotify(b, n, &notify);
    // Takes the status object already passed to GetStatus and the notify object from the call
    // before, so this call has to stay below both.
    CNotifyDscStatParser::GetDscNotify(b, n, &notify, &status);
    wifi_info info;
    CWiFiInfoParser::GetInfo(b, n, &info);
    CNotifyDscParaChgParser::GetDscNotify(b, n, &notify, &info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::Log::setSinkForTesting([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > 65536) {
        return 0;
    }
    // A first byte of 13 gives 13 % 9 = 4, so a read then returns at most 4 bytes and a packet
    // header may arrive in pieces.
    const size_t chunk = data[0] % 9;  // 0: whole reads
    size_t at = 1;
    auto receive = [&](uint8_t* out, size_t length) -> ssize_t {
        // Returning 0 once the input is used up acts like recv on a connection the peer has
        // closed.
        if (at >= size) {
            return 0;
        }
        size_t n = std::min(length, size - at);
        if (chunk != 0) {
            n = std::min(n, chunk);
        }
        std::memcpy(out, data + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    };
    // At most 64 packets are read from one input, which bounds the work; a result that is not ok
    // ends the loop sooner.
    for (int i = 0; i < 64; ++i) {
        CPacketStreamReader::Result r = CPacketStreamReader::ReadPacket(receive);
        // The packet is looked at before ok, so bytes returned together with a failure are parsed
        // too.
        if (!r.packet.empty()) {
            parseAll(r.packet);
        }
        if (!r.ok) {
            break;
        }
    }
    return 0;
}
