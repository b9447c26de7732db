#pragma once
// Where the live-view clients connect: the cameras' fixed addresses and ports, read from the
// user defaults at each connect, with the cameras' own values as defaults.
// Thread-safe (the defaults store is).

#include <cstdint>
#include <string>

namespace camera {

class LiveViewSettings {
public:
    static constexpr const char* kSingleLensAddressKey = "LiveViewSingleLensAddress";
    static constexpr const char* kDualLensAddressKey = "LiveViewDualLensAddress";
    static constexpr const char* kSingleLensVideoPortKey = "LiveViewSingleLensVideoPort";
    static constexpr const char* kSingleLensAudioPortKey = "LiveViewSingleLensAudioPort";
    static constexpr const char* kDualLensPortKey = "LiveViewDualLensPort";

    static constexpr const char* kDefaultSingleLensAddress = "192.168.0.1";
    static constexpr const char* kDefaultDualLensAddress = "192.168.1.1";
    static constexpr uint16_t kDefaultSingleLensVideoPort = 9176;
    static constexpr uint16_t kDefaultSingleLensAudioPort = 9177;
    static constexpr uint16_t kDefaultDualLensPort = 80;

    static std::string address(int product);
    static uint16_t port(int product, bool audio);
};

}  // namespace camera
