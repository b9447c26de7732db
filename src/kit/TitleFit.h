#pragma once
// Keeps a title inside its frame: the title's own font at the largest pixel size, from its own
// down to kMinPixels, at which the title is no wider than the room it has. A title that fits
// keeps its size. Pure function of the font data; main thread (fonts are Qt's).

#include <QFont>
#include <QString>

namespace kit {

class TitleFit {
public:
    static constexpr int kMinPixels = 7;

    static QFont fitted(const QFont& font, const QString& title, double room);
};

}  // namespace kit
