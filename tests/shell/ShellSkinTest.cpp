// The images that the shell's layout tables and tabs name are skin images of the manifest, at
// the size the shell draws them.

#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/KitImages.h"
#include "kit/SkinManifest.h"
#include "shell/MyTabController.h"
#include "shell/MyTitleView.h"

namespace shell {
namespace {

// Gathers the names and drawn sizes from both layout tables first, then looks each one up in the
// manifest, so a new table row is covered without a change here.
TEST(ShellSkin, EveryImageTheShellNamesIsInTheManifestAtItsSize) {
    struct Named {
        std::string where;
        QString name;
        QSize size;
    };
    std::vector<Named> named;
    const struct {
        const char* name;
        const kit::MyLayoutItem* table;
        int count;
    } kTables[] = {
        {"tableDataTitle", tableDataTitle, MyTitleView::kTableRows},
        {"tableDataTAB", tableDataTAB, MyTabController::kTableRows},
    };
    for (const auto& table : kTables) {
        for (int row = 0; row < table.count; ++row) {
            const kit::MyLayoutItem& item = table.table[row];
            // Rows with an empty name are skipped, as there is nothing to look up; the pointer
            // itself must not be null.
            if (*item.imageName != '\0') {
                named.push_back({std::string(table.name) + " row " + std::to_string(row),
                                 item.imageName, QSize(item.width, item.height)});
            }
        }
    }
    // Unlike the table rows, this size is written out by hand and has to follow the tab's drawing.
    named.push_back({"the Wi-Fi tab's icon", "PT_TAB_WiFiConnected.png", QSize(19, 17)});

    QString error;
    const auto entries =
        kit::SkinManifest::read(QString(ZSS_RESOURCE_DIR) + "/images/skin-manifest.txt", &error);
    // Checked before the lookups, so an unreadable manifest reports its own error rather than a
    // missing image.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const auto& image : named) {
        SCOPED_TRACE(image.where + ": " + image.name.toStdString());
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& e) { return e.name == image.name; });
        // Has to stop the test, since the next line dereferences the iterator; a wrong size or
        // failed load only records a failure and the loop goes on.
        ASSERT_NE(entry, entries.end());
        EXPECT_EQ(QSize(entry->width, entry->height), image.size);
        EXPECT_FALSE(kit::KitImages::load(image.name).isNull());
    }
}

}  // namespace
}  // namespace shell
