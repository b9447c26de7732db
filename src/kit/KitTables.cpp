/*
 * Gathers the kit's layout tables and image names into two lists, each built on its first call and
 * then handed out by reference, so callers share the same vectors.
 */
#include "kit/KitTables.h"

#include "kit/BalloonLayout.h"
#include "kit/ControlDialog.h"
#include "kit/DialogAbout.h"
#include "kit/MaskController.h"
#include "kit/MySlider.h"
#include "kit/PopupWindow.h"
#include "kit/WarningDialog.h"
#include "kit/welcomController.h"

namespace kit {

const std::vector<KitTables::Entry>& KitTables::all() {
    // A bare table pointer carries no length, so the row count comes from the class that uses the
    // table; it must change together with the table's rows.
    static const std::vector<Entry> tables = {
        {"tableDataMask", tableDataMask, MaskController::kTableRows},
        {"tableDataAbout", tableDataAbout, DialogAbout::kTableRows},
        {"tableDataWelcome", tableDataWelcome, welcomController::kTableRows},
        {"tableDataWarning", tableDataWarning, WarningDialog::kTableRows},
        {"tableDataWarningWide", tableDataWarningWide, WarningDialog::kTableRows},
        {"tableDataControl", tableDataControl, ControlDialog::kTableRows},
        {"tableDataMySlider", tableDataMySlider, MySlider::kTableRows},
    };
    return tables;
}

const std::vector<const char*>& KitTables::imagesOfOtherTables() {
    static const std::vector<const char*> names = [] {
        // Holds the pointers and not copies of the names, so the names must live as long as the
        // program.
        std::vector<const char*> out;
        for (const BalloonLayout& layout : kBalloonLayouts) {
            out.push_back(layout.bgImage);
        }
        out.push_back(MySlider::kImageBookmark);
        out.push_back(PopupWindow::kImageBackground);
        return out;
    }();
    return names;
}

}  // namespace kit
