/*
 * Fills the table of functions through which the shell reaches the camera link, the modal boxes
 * and the pages. The entries that need a dialog owner ask kit::dialogOwner() when they are called,
 * not when the table is built. The splash settings keep the defaults from the struct.
 */
#include "shell/ShellServices.h"

#include "camerapages/WifiWarningDialog.h"
#include "kit/DialogAbout.h"
#include "kit/DialogPlacement.h"
#include "kit/WarningDialog.h"
#include "output/DialogCombine.h"
#include "output/sns/SNSController.h"
#include "output/sns/SNSDelegate.h"

namespace shell {

namespace {

// The account settings report nothing the shell uses.
class QuietSNSDelegate : public SNSDelegate {};

}  // namespace

ShellServices ShellServices::standard() {
    ShellServices s;
    s.makeLink = [](std::weak_ptr<WiFiInterfaceDelegate> delegate) {
        return WiFiInterface::create(std::move(delegate));
    };
    // The dialog takes whole coordinates, so toRect() rounds the frame: an x of 10.6 becomes 11.
    s.displayWarning = [](const QRectF& frame) {
        camerapages::WifiWarningDialog::displayWarning(frame.toRect(), kit::dialogOwner());
    };
    s.closeWarning = [] { camerapages::WifiWarningDialog::closeWarning(); };
    s.warn = [](const QRectF& frame, const QString& message, const std::optional<QString>& file) {
        kit::WarningDialog::displayWaringWideMessageFile(frame, true, message, file,
                                                         kit::dialogOwner());
    };
    s.about = [](const QRectF& frame) {
        kit::DialogAbout about(kit::dialogOwner());
        about.moveDlg(frame);
        about.runModal();
    };
    // The dialog lives only inside this call, so the output URL is read after runModal() returns
    // and before the dialog is destroyed.
    s.merge = [](const QRectF& frame) -> std::pair<int, std::optional<std::string>> {
        output::DialogCombine combine(frame.toRect(), kit::dialogOwner());
        const int result = combine.runModal();
        return {result, combine.getOutputURL()};
    };
    s.accounts = [](const QRectF& frame) {
        // Held in a local so that the delegate lives until displaySNSSettings() has returned,
        // whatever kind of reference the controller keeps.
        auto delegate = std::make_shared<QuietSNSDelegate>();
        auto controller = SNSController::createRectUIType(
            delegate, {frame.x(), frame.y(), frame.width(), frame.height()}, 3);
        // With no controller the request ends quietly and no settings are shown.
        if (controller) {
            (void)controller->displaySNSSettings();
        }
    };
    s.pages = PageFactory::standard();
    return s;
}

}  // namespace shell
