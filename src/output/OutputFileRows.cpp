/*
 * Makes, titles and places the output file's widgets on a dialog's view, using the static helpers
 * of OutputDialogShell for their look. makeFileRows has to run first, because the other methods
 * use its widgets without a check. After setupFileRows the dialog fills the size list, and
 * showSizeLabel then turns the state of that list into the label's text and the OK button's state.
 */
#include "output/OutputFileRows.h"

#include <filesystem>

#include "kit/KitStrings.h"
#include "output/OutputDialogShell.h"

namespace output {

QString OutputFileRows::fileName(const std::string& path) {
    // Takes what follows the last slash: /clips/trip.mp4 gives trip.mp4, while an empty path or
    // one ending in a slash gives an empty string.
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

// The view is the parent and so owns these widgets; the QPointer members become null when it
// deletes them.
void OutputFileRows::makeFileRows(QWidget* view) {
    text_FileTitle = new kit::MyTextView(view);
    text_Filename = new kit::MyTextView(view);
    btn_Path = new kit::MyButton(view);
    text_OutputSize = new kit::MyTextView(view);
    cmb_OutputSize = new QComboBox(view);
    btn_Path->setObjectName("btn_Path");
    cmb_OutputSize->setObjectName("cmb_OutputSize");
    btn_Path->awakeFromNib();
}

void OutputFileRows::setupFileRows(const kit::MyLayout& layout, const Form& form,
                                   const std::string& output) {
    OutputDialogShell::setupLabel(text_FileTitle, kit::KitStrings::localized("STR_File_Name"));
    OutputDialogShell::place(text_FileTitle, layout.getFrameRect(form.fileTitle));
    OutputDialogShell::setupFileName(text_Filename, fileName(output));
    OutputDialogShell::place(text_Filename, layout.getFrameRect(form.filename));
    OutputDialogShell::setupButton(btn_Path, layout.getImageNeme(form.path), "STR_Browse",
                                   form.pathColour, form.pathHoverWhite);
    OutputDialogShell::place(btn_Path, layout.getFrameRect(form.path));
    OutputDialogShell::setupLabel(text_OutputSize, kit::KitStrings::localized("STR_Output_Size"));
    OutputDialogShell::place(text_OutputSize, layout.getFrameRect(form.sizeLabel));
    OutputDialogShell::place(cmb_OutputSize, layout.getFrameRect(form.sizeList));
    cmb_OutputSize->setEnabled(true);
    cmb_OutputSize->show();
}

void OutputFileRows::showSizeLabel(QAbstractButton* ok) {
    // The count is read only at this moment, so call this again after each refill of the list.
    const bool empty = cmb_OutputSize->count() == 0;
    text_OutputSize->setMyTextViewText(
        kit::KitStrings::localized(empty ? "STR_No_Output_Size" : "STR_Output_Size"));
    ok->setEnabled(!empty);
}

}  // namespace output
