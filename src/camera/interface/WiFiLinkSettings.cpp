/*
 * Reads the camera link's settings afresh at each call, so a changed default takes effect at the
 * next use. Numbers outside their range are replaced by the built-in value instead of being
 * clamped. The password comes from a replaceable function kept in a mutex-guarded slot. Waits pass
 * through scaled, which applies the factor from timeScale.
 */
#include "camera/interface/WiFiLinkSettings.h"

#include <cmath>
#include <mutex>

#include "camera/liveview/LiveViewSettings.h"
#include "camera/protocol/ProtocolSettings.h"
#include "platform/UserDefaults.h"
#include "platform/secret/SecureStore.h"

namespace {

// A function-local static is built on first use, and its initialisation is thread-safe, so the
// slot and its mutex work even when called during static initialisation elsewhere.
std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

WiFiLinkSettings::PasswordSource& sourceSlot() {
    static WiFiLinkSettings::PasswordSource source;
    return source;
}

uint16_t portFor(const char* key, uint16_t fallback) {
    const int64_t v = platform::UserDefaults::standard().integerForKey(key, fallback);
    // Checked before narrowing: 70000 gives the fallback, where a plain cast would wrap it to
    // 4464.
    return v > 0 && v <= 65535 ? static_cast<uint16_t>(v) : fallback;
}

}  // namespace

std::string WiFiLinkSettings::address(int64_t product) {
    return camera::LiveViewSettings::address(
        product == 0 || product == 1 ? static_cast<int>(product) : 2);
}

uint16_t WiFiLinkSettings::httpPort() {
    return portFor(kHTTPPortKey, kDefaultHTTPPort);
}

uint16_t WiFiLinkSettings::playbackPort() {
    return portFor(kPlaybackPortKey, kDefaultPlaybackPort);
}

std::string WiFiLinkSettings::userName() {
    return platform::UserDefaults::standard().stringForKey(kUserNameKey, kDefaultUserName);
}

std::string WiFiLinkSettings::password() {
    PasswordSource source;
    {
        // Only the copy is made under the lock. The source runs after its release, so a slow one
        // holds nobody up and one that calls setPasswordSource does not deadlock.
        std::lock_guard<std::mutex> lock(sourceMutex());
        source = sourceSlot();
    }
    return source ? source() : std::string();
}

void WiFiLinkSettings::setPasswordSource(PasswordSource source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    sourceSlot() = std::move(source);
}

void WiFiLinkSettings::useSecureStore() {
    setPasswordSource([] {
        return platform::SecureStore::lookup(kPasswordService, kPasswordAccount)
            .value_or(std::string());
    });
}

double WiFiLinkSettings::timeScale() {
    const double v =
        platform::UserDefaults::standard().doubleForKey(ProtocolSettings::kTimeScaleKey, 1.0);
    // Accepts factors above 0 and up to 100; zero, negative, larger or non-finite ones count as
    // 1.0.
    return std::isfinite(v) && v > 0 && v <= 100 ? v : 1.0;
}

std::chrono::milliseconds WiFiLinkSettings::scaled(std::chrono::milliseconds documented) {
    const double ms = static_cast<double>(documented.count()) * timeScale();
    // Fractions are cut off and the result is at least 1 ms: 500 ms at factor 0.25 gives 125 ms,
    // and at 0.001 it gives 1 ms instead of 0.
    return std::chrono::milliseconds(ms < 1 ? 1 : static_cast<long>(ms));
}

std::chrono::milliseconds WiFiLinkSettings::connectAnswerWait() {
    const int64_t ms = platform::UserDefaults::standard().integerForKey(
        kConnectAnswerWaitKey, kDefaultConnectAnswerWait.count());
    // The range check, 1 ms to one hour, applies before scaling. A stored 0 thus gives 60000 ms,
    // which a factor of 0.5 turns into 30000 ms.
    return scaled(ms > 0 && ms <= 3'600'000 ? std::chrono::milliseconds(ms)
                                            : kDefaultConnectAnswerWait);
}
