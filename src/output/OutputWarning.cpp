/*
 * Looks up a warning's text by its key and shows it over the given window, or with an empty frame
 * when there is no window.
 */
#include "output/OutputWarning.h"

#include "kit/KitStrings.h"
#include "kit/WarningDialog.h"

namespace output {

void OutputWarning::show(QWidget* window, const QString& key) {
    const QRectF frame = window != nullptr ? QRectF(window->geometry()) : QRectF();
    kit::WarningDialog::displayWaringWideMessageFile(frame, true, kit::KitStrings::localized(key),
                                                     std::nullopt, window);
}

}  // namespace output
