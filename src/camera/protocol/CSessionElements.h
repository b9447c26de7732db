#pragma once
// The element bytes that the negotiation and the session's requests both send (the app status,
// the device name) and the profile's power-save steps, which a request writes and an answer is
// read back into. Kept apart so that the senders and the records depend on it, not on each other.
// Thread rule: stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class CSessionElements {
public:
    static constexpr const char* kDeviceName = "TestDevice";
    static constexpr size_t kDeviceNameBytes = 72;

    // The app-status element: the status word and its phase.
    static std::vector<uint8_t> AppStatusElement(uint32_t status, uint32_t phase);
    static std::vector<uint8_t> DeviceNameElement();

    // The profile's power-save index (0 to 3) and the camera's seconds, both ways; -1 and 0
    // for a value the other side does not know.
    static int PowerSaveIndex(int32_t seconds);
    static int32_t PowerSaveSeconds(int32_t index);
};
