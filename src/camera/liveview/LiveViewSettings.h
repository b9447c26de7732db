#pragma once
// Where the live-view clients connect: the cameras' fixed addresses and ports, read from the
// user defaults at each connect, with the cameras' own values as defaults; and the waits between
// stream starts ("LiveViewTimeScale", a factor on every wait: 1.0, tests shrink it).
// Thread-safe (the defaults store is).

#include <cstdint>
#include <string>

#include "camera/liveview/LiveViewTiming.h"

namespace camera {

class LiveViewSettings {
public:
    static constexpr const char* kSingleLensAddressKey = "LiveViewSingleLensAddress";
    static constexpr const char* kDualLensAddressKey = "LiveViewDualLensAddress";
    static constexpr const char* kSingleLensVideoPortKey = "LiveViewSingleLensVideoPort";
    static constexpr const char* kSingleLensAudioPortKey = "LiveViewSingleLensAudioPort";
    static constexpr const char* kDualLensPortKey = "LiveViewDualLensPort";
    static constexpr const char* kTimeScaleKey = "LiveViewTimeScale";

    static constexpr const char* kDefaultSingleLensAddress = "192.168.0.1";
    static constexpr const char* kDefaultDualLensAddress = "192.168.1.1";
    static constexpr uint16_t kDefaultSingleLensVideoPort = 9176;
    static constexpr uint16_t kDefaultSingleLensAudioPort = 9177;
    static constexpr uint16_t kDefaultDualLensPort = 80;

    static std::string address(int product);
    static uint16_t port(int product, bool audio);
    static LiveViewTiming timing();
};

}  // namespace camera
