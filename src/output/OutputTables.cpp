#include "output/OutputTables.h"

#include "output/DialogCombine.h"
#include "output/PlayEffectDialog.h"
#include "output/RGBDialog.h"

namespace output {

const std::vector<kit::KitTables::Entry>& OutputTables::all() {
    static const std::vector<kit::KitTables::Entry> tables = {
        {"tableDataPlayEffect", tableDataPlayEffect, PlayEffectDialog::kTableRows},
        {"tableDataRGB", tableDataRGB, RGBDialog::kTableRows},
        {"tableDataCombine", tableDataCombine, DialogCombine::kTableRows},
    };
    return tables;
}

}  // namespace output
