#include "kit/TimeText.h"

#include <cmath>
#include <cstdint>

namespace kit {

QString TimeText::hoursMinutesSecondsHundredths(double seconds) {
    // Far below one hundredth, so a time never gains a hundredth it does not nearly have.
    constexpr double kTolerance = 1e-6;
    constexpr double kLargest = 1e12;  // keeps the count inside 64 bits
    const double hundredths = seconds * 100.0 + kTolerance;
    const int64_t total = std::isfinite(hundredths) && hundredths > 0
                              ? static_cast<int64_t>(std::floor(std::fmin(hundredths, kLargest)))
                              : 0;
    const int64_t whole = total / 100;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", static_cast<long long>(whole / 3600),
                             static_cast<long long>(whole % 3600 / 60),
                             static_cast<long long>(whole % 60),
                             static_cast<long long>(total % 100));
}

}  // namespace kit
