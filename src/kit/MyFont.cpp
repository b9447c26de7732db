/*
 * Turns a font name into a QFont by trying the built-in table, then an .otf resource of that name,
 * then an installed family, and at last the default font. The four getters only choose a name by
 * region; fontForName and fontWithNameHeight do the loading. Font files are registered with Qt on
 * first use and remembered in function-local caches that last for the whole run.
 */
#include "kit/MyFont.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QLocale>

#include <cmath>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace kit {
namespace {

constexpr const char* kNotoDir = "/usr/share/fonts/opentype/noto/";

// The collection files that Debian's fonts-noto-cjk carries: Regular and Bold only, so the
// medium names take the regular face and the black names the bold one, at those weights.
const QHash<QString, MyFont::Face>& faces() {
    // One shared table, built on the first call. faceForName compares iterators from separate
    // calls of faces(), which works only because each call returns the same container.
    static const QHash<QString, MyFont::Face> table = [] {
        const QString regular = QString(kNotoDir) + "NotoSansCJK-Regular.ttc";
        const QString bold = QString(kNotoDir) + "NotoSansCJK-Bold.ttc";
        const QString jp = "Noto Sans CJK JP";
        const QString tc = "Noto Sans CJK TC";
        QHash<QString, MyFont::Face> t;
        t.insert("NotoSansCJKjp-Regular_Subset", {regular, jp, QFont::Normal});
        t.insert("NotoSansCJKjp-Medium_Subset", {regular, jp, QFont::Normal});
        t.insert("NotoSansCJKjp-Bold_Subset", {bold, jp, QFont::Bold});
        t.insert("NotoSansCJKjp-Black_Subset", {bold, jp, QFont::Bold});
        t.insert("NotoSansCJKtc-Regular", {regular, tc, QFont::Normal});
        t.insert("NotoSansCJKtc-Medium_Subset", {regular, tc, QFont::Normal});
        t.insert("NotoSansCJKtc-Bold_Subset", {bold, tc, QFont::Bold});
        t.insert("NotoSansCJKtc-Black_Subset", {bold, tc, QFont::Bold});
        // The browser's camera cells name a Latin face: Debian's fonts-liberation2 stands in.
        t.insert("ArialMT", {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "Liberation Sans", QFont::Normal});
        return t;
    }();
    return table;
}

void ensureLoaded(const QString& file) {
    static QHash<QString, bool> loaded;
    if (loaded.contains(file)) {
        return;
    }
    const int id = QFontDatabase::addApplicationFont(file);
    // Failures are remembered as well, so a file that cannot be loaded is logged once and not
    // tried again.
    loaded.insert(file, id >= 0);
    if (id < 0) {
        platform::Log::format("MyFont: cannot load %s; using the installed fonts",
                              file.toUtf8().constData());
    }
}

int pixelSize(double sizePoints) {
    // Rounds to whole pixels, since setPixelSize takes an int, and keeps at least 1 because Qt
    // rejects sizes of zero or less: 12.4 gives 12, and 0.3 rounds to 0 and becomes 1.
    return std::max(1, static_cast<int>(std::lround(sizePoints)));
}

}  // namespace

MyFont& MyFont::sharedMyFont() {
    // The region is read from the system languages on the first call and stays fixed afterwards.
    static MyFont font(regionForLanguages(QLocale::system().uiLanguages()));
    return font;
}

int MyFont::regionForLanguages(const QStringList& languages) {
    if (languages.isEmpty()) {
        return 0;
    }
    // Only the first language counts: "ja-JP" before "en-US" gives 1, the reverse order gives 0.
    return languages.first().startsWith("ja") ? 1 : 0;
}

QString MyFont::getFontRegular() const {
    return region == 1 ? "NotoSansCJKjp-Regular_Subset" : "NotoSansCJKtc-Regular";
}

QString MyFont::getFontMedium() const {
    return region == 1 ? "NotoSansCJKjp-Medium_Subset" : "NotoSansCJKtc-Medium_Subset";
}

QString MyFont::getFontBold() const {
    return region == 1 ? "NotoSansCJKjp-Bold_Subset" : "NotoSansCJKtc-Bold_Subset";
}

QString MyFont::getFontBlack() const {
    return region == 1 ? "NotoSansCJKjp-Black_Subset" : "NotoSansCJKtc-Black_Subset";
}

std::optional<MyFont::Face> MyFont::faceForName(const QString& name) {
    auto found = faces().constFind(name);
    if (found == faces().constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QFont MyFont::fontForName(const QString& name, double sizePoints) {
    QFont font;
    if (auto face = faceForName(name)) {
        ensureLoaded(face->file);
        font = QFont(face->family);
        // The regular and bold faces share one family name, so the weight is what tells Qt which
        // of them to pick.
        font.setWeight(face->weight);
    } else if (auto fallback = fontWithNameHeight(name, sizePoints)) {
        // Already sized by fontWithNameHeight, so it skips the sizing at the end.
        return *fallback;
    } else if (!name.isEmpty() && QFontDatabase::families().contains(name)) {
        font = QFont(name);
    }
    font.setPixelSize(pixelSize(sizePoints));
    return font;
}

std::optional<QFont> MyFont::fontWithNameHeight(const QString& name, double sizePoints) {
    // The name becomes part of a resource path, so only a plain file name is accepted.
    if (name.isEmpty() || name.contains('/')) {
        return std::nullopt;
    }
    const auto path = platform::Paths::resourcePath(name.toStdString(), "otf");
    const QString file = QString::fromStdString(path.string());
    if (!QFileInfo::exists(file)) {
        return std::nullopt;
    }
    static QHash<QString, QString> families;
    if (!families.contains(file)) {
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList found =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        // A file that yields no family is stored with an empty one, so later calls return nullopt
        // without registering it again.
        families.insert(file, found.isEmpty() ? QString() : found.first());
    }
    const QString family = families.value(file);
    if (family.isEmpty()) {
        return std::nullopt;
    }
    QFont font(family);
    font.setPixelSize(pixelSize(sizePoints));
    return font;
}

}  // namespace kit
