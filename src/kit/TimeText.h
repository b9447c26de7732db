#pragma once
// Seconds as "hh:mm:ss.cc" (hundredths) or "hh:mm:ss.mmm" (milliseconds), the fraction cut off,
// not rounded. Tolerant of binary fractions: 12.29 s is 1228.9999... hundredths in a double and
// still shows ".29". Negative and not-a-number times show as 0. Any thread.

#include <QString>

namespace kit {

class TimeText {
public:
    static QString hoursMinutesSecondsHundredths(double seconds);
    static QString hoursMinutesSecondsMilliseconds(double seconds);

private:
    static QString clockText(double seconds, int unitsPerSecond, int fractionDigits);
};

}  // namespace kit
