/*
 * Checks the table that turns text keys into the words shown on controls. Small inputs test the
 * parser, and lookups test the fallback in which a key without a text is shown as itself. The last
 * two tests read the program's own table and compare it with the rules for keys and with the keys
 * written in the source tree, so they depend on the resource and source directories set by the
 * build.
 */
#include "kit/KitStrings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "KitTestSupport.h"

namespace kit {
namespace {

// A table is one JSON object whose values are all strings. A trailing comma, an array, a number as
// value, a cut-off string, empty input and invalid bytes are each refused as a whole, with no
// entries kept.
TEST(KitStrings, ParsesTablesAndRejectsMalformedOnes) {
    const struct {
        const char* json;
        bool ok;
        int entries;
    } kCases[] = {
        {R"({"STR_OK": "OK", "IDS_X": "X"})", true, 2},
        {R"({})", true, 0},
        {R"({"STR_OK": "OK",})", false, 0},
        {R"(["STR_OK"])", false, 0},
        {R"({"STR_OK": 1})", false, 0},
        {R"({"STR_OK": "O)", false, 0},
        {"", false, 0},
        {"\xff\xfe{", false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.json);
        QHash<QString, QString> table;
        // An entry from before must be gone afterwards, even when parsing fails: the expected size
        // is 0 for each refused input.
        table.insert("stale", "entry");
        QString error;
        EXPECT_EQ(KitStrings::parse(QByteArray(c.json), &table, &error), c.ok);
        EXPECT_EQ(table.size(), c.entries);
        // The error text is set exactly when parsing fails, so callers may rely on either sign.
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
}

TEST(KitStrings, KnownKeysShowTheirTextAndUnknownKeysShowThemselves) {
    KitStrings::reloadForTesting();
    EXPECT_EQ(KitStrings::localized("STR_OK"), "OK");
    EXPECT_EQ(KitStrings::localized("STR_No_Such_Key"), "STR_No_Such_Key");
    EXPECT_EQ(KitStrings::localized(""), "");
}

TEST(KitStrings, AMalformedTableShowsEveryKeyItself) {
    kittest::TempResources resources;
    QFile file(resources.path() + "/strings/Localizable.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Cut off after the colon, so the key is present in the file but the table cannot be parsed.
    file.write("{\"STR_OK\": ");
    file.close();
    // The temporary folder does not by itself change texts already loaded; the reload makes the
    // lookup use the broken file.
    KitStrings::reloadForTesting();
    EXPECT_EQ(KitStrings::localized("STR_OK"), "STR_OK");
    KitStrings::reloadForTesting();
}

TEST(KitStrings, TheProgramsTableHasEnglishTextForEveryKey) {
    QFile file(QString(ZSS_RESOURCE_DIR) + "/strings/Localizable.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QHash<QString, QString> table;
    QString error;
    ASSERT_TRUE(KitStrings::parse(file.readAll(), &table, &error)) << error.toStdString();
    // Words may be parted by single spaces: some keys the dialogs look up carry one.
    const QRegularExpression keyPattern("^(STR|IDS)_[A-Za-z0-9_-]+( [A-Za-z0-9_]+)*$");
    for (auto it = table.begin(); it != table.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(keyPattern.match(it.key()).hasMatch());
        EXPECT_FALSE(it.value().trimmed().isEmpty());
        // A text that contains a key prefix is most likely a key copied into the value.
        EXPECT_FALSE(it.value().contains(QRegularExpression("(STR|IDS)_")));
    }
}

// Every key written in the program's sources has its own entry, so no control shows a bare key.
// A literal that is only the prefix ("STR_") is a test for keys, not a key.
TEST(KitStrings, EveryKeyTheSourcesUseHasATranslation) {
    QFile file(QString(ZSS_RESOURCE_DIR) + "/strings/Localizable.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QHash<QString, QString> table;
    QString error;
    ASSERT_TRUE(KitStrings::parse(file.readAll(), &table, &error)) << error.toStdString();
    // The same key shape as above but between double quotes; the group leaves the quotes out, so
    // captured(1) can be looked up directly.
    const QRegularExpression literal("\"((?:STR|IDS)_[A-Za-z0-9_-]+(?: [A-Za-z0-9_]+)*)\"");
    std::map<std::string, std::string> missing;  // key -> first file that uses it
    int files = 0;
    QDirIterator it(ZSS_SOURCE_DIR, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile source(it.next());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << it.filePath().toStdString();
        ++files;
        const QString text = QString::fromUtf8(source.readAll());
        for (const QRegularExpressionMatch& m : literal.globalMatch(text)) {
            if (!table.contains(m.captured(1))) {
                // emplace leaves an existing entry alone, so later files using the same key do not
                // replace the first.
                missing.emplace(m.captured(1).toStdString(), it.filePath().toStdString());
            }
        }
    }
    // Guards against an empty search: with no files found, no key would be missing and the test
    // would pass without checking anything.
    EXPECT_GT(files, 100) << "the sources were not found at " << ZSS_SOURCE_DIR;
    for (const auto& [key, where] : missing) {
        // ADD_FAILURE does not stop the test, so one run lists every missing key, sorted by the
        // map.
        ADD_FAILURE() << key << " (used in " << where << ") has no entry";
    }
}

}  // namespace
}  // namespace kit
