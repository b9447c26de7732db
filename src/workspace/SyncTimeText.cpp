#include "workspace/SyncTimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace workspace {

QString syncTimeText(double seconds) {
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    const double scaled = std::fabs(seconds) * 1000.0 + 1e-6;
    const auto ms = static_cast<int64_t>(std::min(scaled, 9.0e15));
    const QString text = QString::asprintf(
        "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
        static_cast<long long>((ms / 1000 % 3600) / 60), static_cast<long long>(ms / 1000 % 60),
        static_cast<long long>(ms % 1000));
    // a clip that starts before the other (an earlier offset) keeps its sign
    return seconds < 0 && ms > 0 ? QStringLiteral("-") + text : text;
}

}  // namespace workspace
