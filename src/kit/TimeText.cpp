#include "kit/TimeText.h"

#include <cmath>
#include <cstdint>

namespace kit {

QString TimeText::hoursMinutesSecondsHundredths(double seconds) {
    return clockText(seconds, 100, 2);
}

QString TimeText::hoursMinutesSecondsMilliseconds(double seconds) {
    return clockText(seconds, 1000, 3);
}

QString TimeText::clockText(double seconds, int unitsPerSecond, int fractionDigits) {
    // Far below one unit, so a time never gains a unit it does not nearly have.
    constexpr double kTolerance = 1e-6;
    constexpr double kLargestSeconds = 1e10;  // keeps the count inside 64 bits
    const double units = seconds * unitsPerSecond + kTolerance;
    const int64_t total =
        std::isfinite(units) && units > 0
            ? static_cast<int64_t>(std::floor(std::fmin(units, kLargestSeconds * unitsPerSecond)))
            : 0;
    const int64_t whole = total / unitsPerSecond;
    return QString::asprintf("%02lld:%02lld:%02lld.%0*lld", static_cast<long long>(whole / 3600),
                             static_cast<long long>(whole % 3600 / 60),
                             static_cast<long long>(whole % 60), fractionDigits,
                             static_cast<long long>(total % unitsPerSecond));
}

}  // namespace kit
