/*
 * Loads skin pictures by bare file name and remembers each outcome, found or not, in a table that
 * lives as long as the program.
 */
#include "kit/KitImages.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace kit {
namespace {

QHash<QString, QPixmap>& cache() {
    static QHash<QString, QPixmap> images;
    return images;
}

// Kept apart from the cache so that a name is logged once.
QSet<QString>& reported() {
    static QSet<QString> names;
    return names;
}

}  // namespace

QString KitImages::pathFor(const QString& name) {
    const auto dir = platform::Paths::resourceDirectory() / "images";
    return QString::fromStdString(dir.string()) + "/" + name;
}

QPixmap KitImages::load(const QString& name) {
    // A name is a file name, never a path: nothing outside the images folder is read.
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..") {
        return QPixmap();
    }
    auto found = cache().constFind(name);
    if (found != cache().constEnd()) {
        // May be a null pixmap: a failed name is cached too, so a file added later stays unseen
        // until the cache is cleared.
        return *found;
    }
    QPixmap pixmap;
    const QString path = pathFor(name);
    if (!QFileInfo::exists(path) || !pixmap.load(path)) {
        if (!reported().contains(name)) {
            reported().insert(name);
            platform::Log::format("KitImages: no image \"%s\"", name.toUtf8().constData());
        }
        // Drops whatever a failed load may have left, so callers get a null pixmap.
        pixmap = QPixmap();
    }
    cache().insert(name, pixmap);
    return pixmap;
}

void KitImages::clearCacheForTesting() {
    cache().clear();
    reported().clear();
}

}  // namespace kit
