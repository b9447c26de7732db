#include "camera/protocol/CSessionElements.h"

#include <cstring>

#include "camera/protocol/ProtocolTypes.h"

std::vector<uint8_t> CSessionElements::AppStatusElement(uint32_t status, uint32_t phase) {
    std::vector<uint8_t> e(48, 0);
    wire::put32(e.data(), status);
    wire::put32(e.data() + 44, phase);
    return e;
}

std::vector<uint8_t> CSessionElements::DeviceNameElement() {
    std::vector<uint8_t> e(kDeviceNameBytes, 0);
    std::memcpy(e.data(), kDeviceName, std::strlen(kDeviceName));
    return e;
}

int CSessionElements::PowerSaveIndex(int32_t seconds) {
    switch (seconds) {
        case 0:
            return 0;
        case 180:
            return 1;
        case 300:
            return 2;
        case 600:
            return 3;
        default:
            return -1;
    }
}

int32_t CSessionElements::PowerSaveSeconds(int32_t index) {
    static const int32_t kSeconds[] = {0, 180, 300, 600};
    return index >= 0 && index <= 3 ? kSeconds[index] : 0;
}
