#pragma once
// The program's string table: English texts for the "STR_"/"IDS_" keys, read once from
// resources/strings/Localizable.json. An unknown key shows the key itself; a table that cannot be
// read is reported with one log line and every key then shows itself.
// Main thread for loading; lookups after the first load are read-only.

#include <QHash>
#include <QString>

namespace kit {

class KitStrings {
public:
    static QString localized(const QString& key);
    // Reads a table from JSON text: an object of string values. Malformed text gives false and
    // a message; the table is then left empty.
    static bool parse(const QByteArray& json, QHash<QString, QString>* table, QString* error);
    static void reloadForTesting();
};

}  // namespace kit
