/*
 * Looks up connection values in the user defaults, with built-in values as fallbacks. Addresses
 * are returned as stored, while ports and the time scale are checked for range, so an unusable
 * number behaves like a missing one.
 */
#include "camera/liveview/LiveViewSettings.h"

#include "platform/UserDefaults.h"

namespace camera {

std::string LiveViewSettings::address(int product) {
    auto& defaults = platform::UserDefaults::standard();
    if (product == 2) {
        return defaults.stringForKey(kDualLensAddressKey, kDefaultDualLensAddress);
    }
    return defaults.stringForKey(kSingleLensAddressKey, kDefaultSingleLensAddress);
}

uint16_t LiveViewSettings::port(int product, bool audio) {
    auto& defaults = platform::UserDefaults::standard();
    int64_t value = 0;
    uint16_t fallback = 0;
    if (product == 2) {
        fallback = kDefaultDualLensPort;
        value = defaults.integerForKey(kDualLensPortKey, fallback);
    } else if (audio) {
        fallback = kDefaultSingleLensAudioPort;
        value = defaults.integerForKey(kSingleLensAudioPortKey, fallback);
    } else {
        fallback = kDefaultSingleLensVideoPort;
        value = defaults.integerForKey(kSingleLensVideoPortKey, fallback);
    }
    // Zero, negative and too large values give the fallback; the cast alone would turn 70000 into
    // 4464.
    return value > 0 && value <= 65535 ? static_cast<uint16_t>(value) : fallback;
}

LiveViewTiming LiveViewSettings::timing() {
    const double scale = platform::UserDefaults::standard().doubleForKey(kTimeScaleKey, 1.0);
    // Written as a negation so that NaN, which fails every such comparison, also gives the
    // unscaled waits.
    if (!(scale > 0.0) || scale > 100.0 || scale == 1.0) {
        return LiveViewTiming{};
    }
    return LiveViewTiming::scaled(scale);
}

}  // namespace camera
