// The output dialogs' skin: every image their layout tables name is in the skin manifest, at the
// size of the row that shows it.

#include <QHash>

#include <gtest/gtest.h>

#include "kit/SkinManifest.h"
#include "output/OutputTables.h"

namespace output {
namespace {

TEST(OutputSkin, EveryImageOfTheDialogTablesIsInTheManifestAtItsRowsSize) {
    QString error;
    const auto entries =
        kit::SkinManifest::read(QString(ZSS_RESOURCE_DIR) + "/images/skin-manifest.txt", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QHash<QString, QSize> sizes;
    for (const auto& entry : entries) {
        sizes.insert(entry.name, QSize(entry.width, entry.height));
    }
    ASSERT_FALSE(OutputTables::all().empty());
    for (const auto& table : OutputTables::all()) {
        const auto layout = kit::MyLayout::createCount(table.table, table.count);
        ASSERT_EQ(layout->getItemCount(), table.count) << table.name;
        for (int item = 0; item < layout->getItemCount(); ++item) {
            const QString name = layout->getImageNeme(item);
            if (name.isEmpty()) {
                continue;
            }
            SCOPED_TRACE(std::string(table.name) + " row " + std::to_string(item) + ": " +
                         name.toStdString());
            ASSERT_TRUE(sizes.contains(name));
            EXPECT_EQ(sizes.value(name), layout->getFrameRect(item).size().toSize());
        }
    }
}

}  // namespace
}  // namespace output
