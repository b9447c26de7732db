#include "viewer/WhiteBalanceGains.h"

#include "output/RGBDialog.h"

namespace viewer {

WhiteBalanceGains WhiteBalanceGains::forPreset(int wbMode) {
    if (wbMode != kPresetCustom) {
        return {};
    }
    // The RGB dialog's own rule for a stored gain, so both read the same gains.
    return {static_cast<float>(output::RGBDialog::storedGain(output::RGBDialog::kDefaultsRed)),
            static_cast<float>(output::RGBDialog::storedGain(output::RGBDialog::kDefaultsGreen)),
            static_cast<float>(output::RGBDialog::storedGain(output::RGBDialog::kDefaultsBlue))};
}

}  // namespace viewer
