#pragma once
// The camera protocol's settings, read from the user defaults; a missing or unusable value falls
// back to the documented one. Keys:
//   "CameraDiscoveryQueryPort"          UDP port the discovery query goes to (5175)
//   "CameraDiscoveryReplyPort"          UDP port discovery replies arrive on (5176)
//   "CameraDualLensAddress"             the dual-lens camera's fixed address (target 0)
//   "CameraSingleLensBroadcastAddress"  broadcast address of the single-lens network (target 1)
//   "CameraProtocolTimeScale"           factor on every protocol time limit (1.0; tests shrink it)
// Thread-safe (reads only).

#include <cstdint>
#include <string>

#include "camera/protocol/CProtocolTiming.h"

class ProtocolSettings {
public:
    static constexpr const char* kDiscoveryQueryPortKey = "CameraDiscoveryQueryPort";
    static constexpr const char* kDiscoveryReplyPortKey = "CameraDiscoveryReplyPort";
    static constexpr const char* kDualLensAddressKey = "CameraDualLensAddress";
    static constexpr const char* kSingleLensBroadcastKey = "CameraSingleLensBroadcastAddress";
    static constexpr const char* kTimeScaleKey = "CameraProtocolTimeScale";

    static constexpr uint16_t kDefaultQueryPort = 5175;
    static constexpr uint16_t kDefaultReplyPort = 5176;
    static constexpr const char* kDefaultDualLensAddress = "192.168.42.1";
    static constexpr const char* kDefaultSingleLensBroadcast = "192.168.43.255";

    static uint16_t discoveryQueryPort();
    static uint16_t discoveryReplyPort();
    // The query's destination for a discovery target (0 dual-lens, 1 single-lens network).
    static std::string discoveryAddress(int target);
    static CProtocolTiming timing();
};
