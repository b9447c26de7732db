#pragma once
// Moves files to the desktop's trash and answers which of them really went; the others are the
// failures the caller reports. Tests can make chosen paths fail. Main thread only.

#include <QString>
#include <QStringList>

#include <functional>

namespace kit {

class Trash {
public:
    // The paths moved, in the order given.
    static QStringList move(const QStringList& paths);

    // Answers true for a path that is to fail; an empty function restores the real move.
    using FailureScript = std::function<bool(const QString& path)>;
    static void setFailureForTesting(FailureScript script);
};

}  // namespace kit
