#pragma once
// The shared source of font names. The program names its fonts by the PostScript names of its
// Noto Sans CJK set (Japanese or Traditional Chinese, chosen once from the first preferred
// language) and maps each name to a face of the system's Noto Sans CJK collection, loaded through
// Qt. Main thread only.

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace kit {

class MyFont {
public:
    static MyFont& sharedMyFont();

    // 1 when the first language begins with "ja", else 0 (also for an empty list).
    static int regionForLanguages(const QStringList& languages);
    explicit MyFont(int region) : region(region) {}

    QString getFontRegular() const;
    QString getFontMedium() const;
    QString getFontBold() const;
    QString getFontBlack() const;

    // A font for one of the program's names (or any installed family) at a size in points,
    // where a point is one device-independent pixel as everywhere in the layout tables. An
    // unknown name gives the application's default face at that size; it never fails.
    static QFont fontForName(const QString& name, double sizePoints);
    // The fallback of labels: the resource file "<name>.otf", when it exists and is a font.
    static std::optional<QFont> fontWithNameHeight(const QString& name, double sizePoints);

    // The collection file and family behind one of the program's names; nullopt when unknown.
    struct Face {
        QString file;
        QString family;
        QFont::Weight weight;
    };
    static std::optional<Face> faceForName(const QString& name);

    int region;
};

}  // namespace kit
