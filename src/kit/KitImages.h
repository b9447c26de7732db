#pragma once
// Looks up the program's skin images by file name (as the layout tables spell them) in
// resources/images/. A name that names nothing gives a null pixmap and one log line per name;
// the control then draws only its frame and title. Main thread only (pixmaps are GUI objects).

#include <QPixmap>
#include <QString>

namespace kit {

class KitImages {
public:
    // Null for "" or a missing or unreadable file. Results are cached for the run.
    static QPixmap load(const QString& name);
    static QString pathFor(const QString& name);
    static void clearCacheForTesting();
};

}  // namespace kit
