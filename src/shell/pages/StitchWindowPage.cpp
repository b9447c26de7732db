#include "shell/pages/StitchWindowPage.h"

#include <QRect>

#include <memory>

namespace shell {

StitchWindowPage::StitchWindowPage(const PageContext& context)
    : page_(workspace::StitchWindow::create(QRect(QPoint(0, 0), context.size))) {
    setPlayer(context.player);
}

QString StitchWindowPage::getID() {
    return page_ ? page_->getID() : QString(kPageStitch);
}

QWidget* StitchWindowPage::view() {
    return page_;
}

void StitchWindowPage::changeLayout(bool playerOnly) {
    if (page_) {
        page_->changeLayout(playerOnly);
    }
}

void StitchWindowPage::setFullscreen(bool full) {
    if (page_) {
        page_->setFullscreen(full);
    }
}

void StitchWindowPage::moveWindow() {
    if (page_) {
        page_->moveWindow();
    }
}

void StitchWindowPage::setPlayer(media::MyAVPlayer* player) {
    if (!page_ || player == nullptr) {
        return;
    }
    // Every call, also with the same player: the other pages take the shared player's export
    // delegate and frame view when they are given it, and the Stitch tab takes them back here.
    // The shell owns the player for the life of the pages: the page only borrows it.
    page_->setPlayer(std::shared_ptr<media::MyAVPlayer>(player, [](media::MyAVPlayer*) {}));
}

bool StitchWindowPage::onBtnExit() {
    return page_ ? page_->onBtnExit(nullptr) : true;
}

}  // namespace shell
