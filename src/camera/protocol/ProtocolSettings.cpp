/*
 * Reads the protocol's ports, addresses and time scale from the user defaults on each call,
 * without caching, and checks every value before handing it out. Unusable ports and addresses are
 * logged and replaced by the default; an unusable scale is replaced silently.
 */
#include "camera/protocol/ProtocolSettings.h"

#include <arpa/inet.h>

#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {

uint16_t portSetting(const char* key, uint16_t fallback) {
    const int64_t value = platform::UserDefaults::standard().integerForKey(key, fallback);
    // Checked before narrowing: 70000 cast to uint16_t would pass as port 4464.
    if (value < 1 || value > 65535) {
        platform::Log::format("setting %s=%lld is no port; using %u", key,
                              static_cast<long long>(value), fallback);
        return fallback;
    }
    return static_cast<uint16_t>(value);
}

std::string addressSetting(const char* key, const char* fallback) {
    std::string value = platform::UserDefaults::standard().stringForKey(key, fallback);
    in_addr parsed{};
    // inet_pton takes only dotted numeric addresses, so a host name falls back too.
    if (inet_pton(AF_INET, value.c_str(), &parsed) != 1) {
        platform::Log::format("setting %s is no IPv4 address; using %s", key, fallback);
        return fallback;
    }
    return value;
}

}  // namespace

uint16_t ProtocolSettings::discoveryQueryPort() {
    return portSetting(kDiscoveryQueryPortKey, kDefaultQueryPort);
}

uint16_t ProtocolSettings::discoveryReplyPort() {
    return portSetting(kDiscoveryReplyPortKey, kDefaultReplyPort);
}

std::string ProtocolSettings::discoveryAddress(int target) {
    // Any target other than 0 gets the broadcast address.
    return target == 0 ? addressSetting(kDualLensAddressKey, kDefaultDualLensAddress)
                       : addressSetting(kSingleLensBroadcastKey, kDefaultSingleLensBroadcast);
}

CProtocolTiming ProtocolSettings::timing() {
    const double scale = platform::UserDefaults::standard().doubleForKey(kTimeScaleKey, 1.0);
    // Written as a negation so that NaN is refused as well.
    if (!(scale > 0.0) || scale > 100.0) {
        return CProtocolTiming{};
    }
    return scale == 1.0 ? CProtocolTiming{} : CProtocolTiming::scaled(scale);
}
