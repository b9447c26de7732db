// The program's skin: every image that a kit table or control names, and every image of the
// skin manifest, exists as a file of the manifest's size.

#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

#include "kit/KitImageNames.h"
#include "kit/KitImages.h"
#include "kit/KitTables.h"
#include "kit/SkinManifest.h"

namespace kit {
namespace {

std::vector<SkinManifest::Entry> manifest() {
    QString error;
    const auto entries =
        SkinManifest::read(QString(ZSS_RESOURCE_DIR) + "/images/skin-manifest.txt", &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return entries;
}

TEST(Skin, EveryImageOfTheKitTablesAndControlsIsInTheManifest) {
    QSet<QString> names;
    for (const auto& entry : manifest()) {
        names.insert(entry.name);
    }
    for (const auto& table : KitTables::all()) {
        const auto layout = MyLayout::createCount(table.table, table.count);
        for (int item = 0; item < layout->getItemCount(); ++item) {
            const QString name = layout->getImageNeme(item);
            if (!name.isEmpty()) {
                EXPECT_TRUE(names.contains(name))
                    << table.name << " row " << item << ": " << name.toStdString();
            }
        }
    }
    for (const char* name : kImagesNamedInCode) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    for (const char* name : KitTables::imagesOfOtherTables()) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
}

TEST(Skin, EveryManifestImageExistsWithItsSize) {
    const auto entries = manifest();
    EXPECT_GT(entries.size(), 150u);
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        QImageReader reader(KitImages::pathFor(entry.name));
        ASSERT_TRUE(reader.canRead());
        EXPECT_EQ(reader.size(), entry.imageSize());
    }
}

TEST(Skin, ButtonSkinsHaveFiveDistinctStrips) {
    for (const auto& entry : manifest()) {
        if (entry.kind != SkinManifest::Kind::Button) {
            continue;
        }
        SCOPED_TRACE(entry.name.toStdString());
        const QImage image(KitImages::pathFor(entry.name));
        ASSERT_EQ(image.height(), entry.height * 5);
        // The normal, pressed and disabled looks differ.
        auto strip = [&](int state) {
            return image.copy(0, state * entry.height, entry.width, entry.height);
        };
        EXPECT_NE(strip(0), strip(2));
        EXPECT_NE(strip(0), strip(4));
    }
}

TEST(Skin, ManifestReaderRejectsMalformedLines) {
    const struct {
        const char* text;
        bool ok;
    } kCases[] = {
        {"# comment\nBT_A.png 10 20 button accent \"OK\"\n", true},
        {"BT_A.png 10 20 panel\n", true},
        {"BT_A.png 10 button\n", false},
        {"BT_A.png 0 20 button\n", false},
        {"BT_A.png 10 99999 button\n", false},
        {"BT_A.png 10 20 teapot\n", false},
        {"../x.png 10 20 panel\n", false},
        {"BT_A.png 10 20 button \"unterminated\n", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        QString error;
        const auto entries = SkinManifest::parse(QByteArray(c.text), &error);
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        EXPECT_EQ(entries.empty(), !c.ok);
    }
}

}  // namespace
}  // namespace kit
