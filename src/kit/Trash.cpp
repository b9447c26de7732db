/*
 * Tries each path separately, so one failure is logged and skipped while the rest still move.
 */
#include "kit/Trash.h"

#include <QFile>

#include "platform/Log.h"

namespace kit {

namespace {

Trash::FailureScript& failure() {
    static Trash::FailureScript f;
    return f;
}

}  // namespace

void Trash::setFailureForTesting(FailureScript script) {
    failure() = std::move(script);
}

QStringList Trash::move(const QStringList& paths) {
    QStringList moved;
    for (const QString& path : paths) {
        // The script is tested before it is called, since calling an empty std::function throws. A
        // scripted failure leaves the file untouched.
        if (failure() && failure()(path)) {
            platform::Log::format("cannot move %s to the trash", path.toUtf8().constData());
            continue;
        }
        if (!QFile::moveToTrash(path)) {
            platform::Log::format("cannot move %s to the trash", path.toUtf8().constData());
            continue;
        }
        moved.push_back(path);
    }
    return moved;
}

}  // namespace kit
