/*
 * Passes the shell's calls on to a MultiWindow created at the size of the content area. The
 * widget's owner may delete it before this adapter goes, which clears the QPointer, so each method
 * tests page_ first. Without the page, commands do nothing, view() gives null and getID() falls
 * back to kPageMulti.
 */
#include "shell/pages/MultiWindowPage.h"

#include <QRect>

namespace shell {

MultiWindowPage::MultiWindowPage(const PageContext& context)
    : page_(MultiWindow::create(QRect(QPoint(0, 0), context.size))) {}

QString MultiWindowPage::getID() {
    return page_ ? page_->getID() : QString(kPageMulti);
}

QWidget* MultiWindowPage::view() {
    return page_ ? page_->view() : nullptr;
}

// The page's own changeLayout() takes no argument, so the player-only flag is dropped.
void MultiWindowPage::changeLayout(bool) {
    if (page_) {
        page_->changeLayout();
    }
}

void MultiWindowPage::setWifiInterface(const std::shared_ptr<WiFiInterface>& wifi) {
    if (page_) {
        page_->setWifiInterface(wifi);
    }
}

void MultiWindowPage::reroadFileListFromWifi() {
    if (page_) {
        page_->reroadFileListFromWifi();
    }
}

void MultiWindowPage::selectNextFile(const platform::Notification&) {
    if (page_) {
        page_->selectNextFile();
    }
}

void MultiWindowPage::selectPrevFile(const platform::Notification&) {
    if (page_) {
        page_->selectPrevFile();
    }
}

void MultiWindowPage::deleteCurrentFile(const platform::Notification&) {
    // The confirmation is placed over the page the viewer shows in, the content area.
    if (page_) {
        page_->deleteCurrentFile(page_->parentWidget());
    }
}

}  // namespace shell
