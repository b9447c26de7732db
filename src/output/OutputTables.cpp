/*
 * Gathers the dialogs' layout tables into one list of names, tables and row counts, built on the
 * first call and returned by reference from then on.
 */
#include "output/OutputTables.h"

#include "output/DialogCombine.h"
#include "output/ExportOutputDialog.h"
#include "output/PlayEffectDialog.h"
#include "output/RGBDialog.h"
#include "output/ShareDialog.h"
#include "output/SimpleOutputDialog.h"
#include "output/StitchOutputDialog.h"

namespace output {

const std::vector<kit::KitTables::Entry>& OutputTables::all() {
    // Initialised once even when threads make the first call together, and constant afterwards.
    // data() gives a pointer without a length, so the dialog's kTableRows goes with it and has to
    // match the table.
    static const std::vector<kit::KitTables::Entry> tables = {
        {"tableDataPlayEffect", tableDataPlayEffect, PlayEffectDialog::kTableRows},
        {"tableDataRGB", tableDataRGB, RGBDialog::kTableRows},
        {"tableDataCombine", tableDataCombine, DialogCombine::kTableRows},
        {"tableDataShare", tableDataShare.data(), ShareDialog::kTableRows},
        {"tableDataStitchOutput", tableDataStitchOutput.data(), StitchOutputDialog::kTableRows},
        {"tableDataExportOutput", tableDataExportOutput.data(), ExportOutputDialog::kTableRows},
        {"tableDataStillOutput", tableDataStillOutput.data(), SimpleOutputDialog::kTableRows},
    };
    return tables;
}

}  // namespace output
