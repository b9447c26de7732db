#include "kit/KitTables.h"

#include "kit/DialogAbout.h"
#include "kit/MaskController.h"
#include "kit/WarningDialog.h"
#include "kit/welcomController.h"

namespace kit {

const std::vector<KitTables::Entry>& KitTables::all() {
    static const std::vector<Entry> tables = {
        {"tableDataMask", tableDataMask, MaskController::kTableRows},
        {"tableDataAbout", tableDataAbout, DialogAbout::kTableRows},
        {"tableDataWelcome", tableDataWelcome, welcomController::kTableRows},
        {"tableDataWarning", tableDataWarning, WarningDialog::kTableRows},
        {"tableDataWarningWide", tableDataWarningWide, WarningDialog::kTableRows},
    };
    return tables;
}

}  // namespace kit
