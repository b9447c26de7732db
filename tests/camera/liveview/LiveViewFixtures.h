#pragma once
// Shared helpers of the live-view tests: deterministic payloads, and pointing the client's
// address and port settings at a loopback peer without touching the user's own settings.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera/liveview/LiveViewSettings.h"
#include "platform/UserDefaults.h"
#include "platform/Value.h"

namespace camera::testing {

// A JPEG-looking payload: FF D8, deterministic bytes with line ends and pieces of the
// boundary text "zssframe" mixed in (never the whole delimiter), FF D9.
inline std::string makePayload(size_t size, uint32_t seed) {
    std::string p;
    p.reserve(size);
    uint32_t x = seed * 2654435761u + 1;
    static const char* const kTraps[] = {"\r\n", "\n--", "\r\n--zssfram", "--zssframe", "\n\n"};
    while (p.size() < size) {
        x = x * 1664525u + 1013904223u;
        if ((x >> 24) < 8) {
            p += kTraps[(x >> 8) % 5];
        } else {
            p.push_back(static_cast<char>(x >> 16));
        }
    }
    p.resize(size);
    // Near misses only: a whole boundary inside a body would rightly end the part early.
    for (size_t at = p.find("\n--zssframe"); at != std::string::npos;
         at = p.find("\n--zssframe", at)) {
        p[at + 10] = 'E';
    }
    if (size >= 4) {
        p[0] = '\xFF';
        p[1] = '\xD8';
        p[size - 2] = '\xFF';
        p[size - 1] = '\xD9';
    }
    return p;
}

// Keeps the settings file of this test process in a temporary folder.
inline void useTemporarySettings() {
    static bool done = [] {
        char pattern[] = "/tmp/zss-liveview-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            setenv("XDG_CONFIG_HOME", pattern, 1);
        }
        return true;
    }();
    (void)done;
}

// Waits between failed stream starts are a hundredth of the real ones (1 to 20 ms).
inline constexpr double kLiveViewTimeScale = 0.01;

inline void pointAt(uint16_t videoPort, uint16_t audioPort, uint16_t dualPort,
                    double timeScale = kLiveViewTimeScale) {
    useTemporarySettings();
    platform::UserDefaults::standard().registerDefaults(platform::Dictionary{
        {LiveViewSettings::kTimeScaleKey, timeScale},
        {LiveViewSettings::kSingleLensAddressKey, "127.0.0.1"},
        {LiveViewSettings::kDualLensAddressKey, "127.0.0.1"},
        {LiveViewSettings::kSingleLensVideoPortKey, static_cast<int>(videoPort)},
        {LiveViewSettings::kSingleLensAudioPortKey, static_cast<int>(audioPort)},
        {LiveViewSettings::kDualLensPortKey, static_cast<int>(dualPort)},
    });
}

}  // namespace camera::testing
