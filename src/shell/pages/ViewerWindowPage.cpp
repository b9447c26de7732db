/*
 * Passes the shell's calls on to a ViewerWindow created at the size of the content area. The
 * QPointer turns null when the widget is deleted, and from then on commands do nothing, view()
 * gives null and getID() answers kPageViewer.
 */
#include "shell/pages/ViewerWindowPage.h"

#include <QRect>

#include "media/MyAVPlayer.h"

namespace shell {

ViewerWindowPage::ViewerWindowPage(const PageContext& context)
    : page_(viewer::ViewerWindow::create(QRect(QPoint(0, 0), context.size))) {}

QString ViewerWindowPage::getID() {
    return page_ ? page_->getID() : QString(kPageViewer);
}

QWidget* ViewerWindowPage::view() {
    return page_ ? page_->view() : nullptr;
}

void ViewerWindowPage::changeLayout(bool playerOnly) {
    if (page_) {
        page_->changeLayout(playerOnly);
    }
}

void ViewerWindowPage::setFullscreen(bool full) {
    if (page_) {
        page_->setFullscreen(full);
    }
}

void ViewerWindowPage::moveWindow() {
    if (page_) {
        page_->moveWindow();
    }
}

void ViewerWindowPage::mouseDownInOtherRect() {
    if (page_) {
        page_->mouseDownInOtherRect();
    }
}

// The empty deleter lets the page drop its last reference without destroying the player. A null
// player is passed on too, as a pointer holding null.
void ViewerWindowPage::setPlayer(media::MyAVPlayer* player) {
    if (page_) {
        // The shell owns the player for the life of the pages: the page only borrows it.
        page_->setPlayer(std::shared_ptr<media::MyAVPlayer>(player, [](media::MyAVPlayer*) {}));
    }
}

void ViewerWindowPage::notifyOpenFile() {
    if (page_) {
        page_->notifyOpenFile();
    }
}

}  // namespace shell
