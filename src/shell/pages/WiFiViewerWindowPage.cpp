/*
 * Passes the shell's calls on to a WiFiViewerWindow and keeps the lens calibration it reads. The
 * shell's record has another type, so it is converted into axis_, and the page is given the
 * address of that copy. Once the widget is deleted, page_ is null and calls no longer reach it.
 */
#include "shell/pages/WiFiViewerWindowPage.h"

#include <QRect>

#include "media/MyAVPlayer.h"
#include "shell/pages/WiFiWindowPage.h"

namespace shell {

WiFiViewerWindowPage::WiFiViewerWindowPage(const PageContext& context)
    : page_(camerapages::WiFiViewerWindow::create(QRect(QPoint(0, 0), context.size))) {}

QString WiFiViewerWindowPage::getID() {
    return page_ ? page_->getID() : QString(kPageWiFiViewer);
}

QWidget* WiFiViewerWindowPage::view() {
    return page_ ? page_->view() : nullptr;
}

void WiFiViewerWindowPage::changeLayout(bool playerOnly) {
    if (page_) {
        page_->changeLayout(playerOnly);
    }
}

void WiFiViewerWindowPage::setFullscreen(bool full) {
    if (page_) {
        page_->setFullscreen(full);
    }
}

void WiFiViewerWindowPage::moveWindow() {
    if (page_) {
        page_->moveWindow();
    }
}

void WiFiViewerWindowPage::mouseDownInOtherRect() {
    if (page_) {
        page_->mouseDownInOtherRect();
    }
}

// The empty deleter keeps the page from destroying the player when it drops its last reference.
void WiFiViewerWindowPage::setPlayer(media::MyAVPlayer* player) {
    if (page_) {
        // The shell owns the player for the life of the pages: the page only borrows it.
        page_->setPlayer(std::shared_ptr<media::MyAVPlayer>(player, [](media::MyAVPlayer*) {}));
    }
}

void WiFiViewerWindowPage::setImage(const platform::PixelBufferRef& image) {
    if (page_) {
        page_->setImage(image);
    }
}

// The axis pointer is kept for later refreshes, so the record must stay valid until another one
// replaces it. A null axis leaves axis_ as it was: all zeros at first, otherwise the last copy.
void WiFiViewerWindowPage::setFileInfoFilenameDatePrevNextCamNameOpticalAxis(
    const platform::Dictionary& info, const QString& name, const platform::Value& date, bool prev,
    bool next, int64_t camera, const _OpticalAxis_t* axis) {
    shellAxis_ = axis;
    // Runs before the page is called, so the page finds the new values behind &axis_.
    opticalAxisChanged();
    if (page_) {
        page_->setFileInfoFilenameDatePrevNextCamNameOpticalAxis(info, name, date.toInt(0), prev,
                                                                 next, camera, &axis_);
    }
}

// Overwrites the copy in place. The page reads through the same address, so it needs no new
// pointer.
void WiFiViewerWindowPage::opticalAxisChanged() {
    if (shellAxis_ != nullptr) {
        axis_ = WiFiWindowPage::toViewer(*shellAxis_);
    }
}

}  // namespace shell
