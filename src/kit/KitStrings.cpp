/*
 * Turns text keys into display strings through one hash that the whole process shares. The first
 * lookup finds `loaded` false and runs the file load, which hands the bytes to the parser; later
 * lookups only search the hash. Clearing the flag makes the next lookup read the file again.
 */
#include "kit/KitStrings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace kit {
namespace {

constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

struct Table {
    bool loaded = false;
    QHash<QString, QString> texts;
};

Table& table() {
    static Table t;
    return t;
}

void load(Table& t) {
    // Set before the early returns, so a missing, oversized or malformed file is tried and logged
    // once and not again at each lookup.
    t.loaded = true;
    t.texts.clear();
    const auto path = platform::Paths::resourceDirectory() / "strings" / "Localizable.json";
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        platform::Log::format("KitStrings: cannot open %s", path.string().c_str());
        return;
    }
    // Checked before readAll, so an oversized file is turned away without being read into memory.
    if (file.size() > kMaxTableBytes) {
        platform::Log::format("KitStrings: %s is too large", path.string().c_str());
        return;
    }
    QString error;
    if (!KitStrings::parse(file.readAll(), &t.texts, &error)) {
        platform::Log::format("KitStrings: %s: %s", path.string().c_str(),
                              error.toUtf8().constData());
    }
}

}  // namespace

bool KitStrings::parse(const QByteArray& json, QHash<QString, QString>* out, QString* error) {
    out->clear();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QString("malformed at offset %1: %2")
                     .arg(parseError.offset)
                     .arg(parseError.errorString());
        return false;
    }
    if (!doc.isObject()) {
        *error = "the table is not an object";
        return false;
    }
    const QJsonObject object = doc.object();
    // Filled aside and moved out only once each value has passed, so a single non-string value
    // leaves the caller's table empty, not half filled.
    QHash<QString, QString> texts;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            *error = QString("the value of \"%1\" is not a string").arg(it.key());
            return false;
        }
        texts.insert(it.key(), it.value().toString());
    }
    *out = std::move(texts);
    return true;
}

QString KitStrings::localized(const QString& key) {
    Table& t = table();
    if (!t.loaded) {
        load(t);
    }
    auto found = t.texts.constFind(key);
    return found == t.texts.constEnd() ? key : *found;
}

void KitStrings::reloadForTesting() {
    table().loaded = false;
}

}  // namespace kit
