/*
 * Builds the fixed-size, zero-padded elements the session sends and converts power-save steps
 * through one table, where the array position is the index.
 */
#include "camera/protocol/CSessionElements.h"

#include <cstring>

#include "camera/protocol/ProtocolTypes.h"

namespace {

// The camera's seconds of each power-save index.
constexpr int32_t kPowerSaveSeconds[] = {0, 180, 300, 600};
constexpr int kPowerSaveSteps = 4;

}  // namespace

std::vector<uint8_t> CSessionElements::AppStatusElement(uint32_t status, uint32_t phase) {
    std::vector<uint8_t> e(48, 0);
    wire::put32(e.data(), status);
    // The phase is the last word of the 48 bytes; bytes 4 to 43 stay zero.
    wire::put32(e.data() + 44, phase);
    return e;
}

std::vector<uint8_t> CSessionElements::DeviceNameElement() {
    std::vector<uint8_t> e(kDeviceNameBytes, 0);
    std::memcpy(e.data(), kDeviceName, std::strlen(kDeviceName));
    return e;
}

// Only exact values match: 180 gives 1, while 200 gives -1.
int CSessionElements::PowerSaveIndex(int32_t seconds) {
    for (int index = 0; index < kPowerSaveSteps; ++index) {
        if (kPowerSaveSeconds[index] == seconds) {
            return index;
        }
    }
    return -1;
}

int32_t CSessionElements::PowerSaveSeconds(int32_t index) {
    return index >= 0 && index < kPowerSaveSteps ? kPowerSaveSeconds[index] : 0;
}
