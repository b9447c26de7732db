#include "workspace/SyncTimeText.h"

#include <cmath>

#include "kit/TimeText.h"

namespace workspace {

QString syncTimeText(double seconds) {
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    const QString text = kit::TimeText::hoursMinutesSecondsMilliseconds(std::fabs(seconds));
    // a clip that starts before the other (an earlier offset) keeps its sign
    return seconds < 0 && text != QStringLiteral("00:00:00.000") ? QStringLiteral("-") + text
                                                                 : text;
}

}  // namespace workspace
