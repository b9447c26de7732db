/*
 * Passes the shell's calls and the camera's reports on to a WiFiWindow, and brings its state back
 * in the shell's own types. The lens calibration goes in as a converted copy that the page reads
 * by address, and the live-view state comes out as a row of plain values. Once the widget is
 * deleted, page_ is null: reports are dropped and queries give neutral answers.
 */
#include "shell/pages/WiFiWindowPage.h"

#include <QRect>

namespace shell {

WiFiWindowPage::WiFiWindowPage(const PageContext& context)
    : page_(camerapages::WiFiWindow::create(QRect(QPoint(0, 0), context.size))) {}

// The two records are separate types with matching member names, so they are copied member by
// member instead of being cast. Numerator and denominator are taken over unreduced: 15/10 stays
// 15/10. WiFiViewerWindowPage uses this conversion as well.
viewer::_OpticalAxis_t WiFiWindowPage::toViewer(const _OpticalAxis_t& a) {
    viewer::_OpticalAxis_t v{};
    const auto copy = [](auto& to, const auto& from) {
        to.nume = from.nume;
        to.deno = from.deno;
    };
    copy(v.Yaw, a.Yaw);
    copy(v.Roll, a.Roll);
    copy(v.Pitch, a.Pitch);
    copy(v.X, a.X);
    copy(v.Y, a.Y);
    copy(v.Radius, a.Radius);
    return v;
}

QString WiFiWindowPage::getID() {
    return page_ ? page_->getID() : QString(kPageWiFi);
}

QWidget* WiFiWindowPage::view() {
    return page_ ? page_->view() : nullptr;
}

// The page's own changeLayout() takes no argument, so the player-only flag is dropped.
void WiFiWindowPage::changeLayout(bool) {
    if (page_) {
        page_->changeLayout();
    }
}

void WiFiWindowPage::setFullscreen(bool full) {
    if (page_) {
        page_->setFullscreen(full);
    }
}

void WiFiWindowPage::moveWindow() {
    if (page_) {
        page_->moveWindow();
    }
}

void WiFiWindowPage::mouseDownInOtherRect() {
    if (page_) {
        page_->mouseDownInOtherRect();
    }
}

int64_t WiFiWindowPage::getWifiCameraName() {
    return page_ ? page_->getWifiCameraName() : 0;
}

// Fills the row as far as the page allows. Without a page, camName is 0 and the other fields stay
// as constructed; with a page but no view data, camName comes from the page alone; with view data,
// all five fields are taken from it.
LiveViewRow WiFiWindowPage::getWifiViewData() {
    LiveViewRow row;
    row.camName = getWifiCameraName();
    if (!page_) {
        return row;
    }
    if (const camerapages::WiFiViewData* data = page_->getWifiViewData()) {
        row.camName = data->camName();
        row.capMode = data->capMode();
        row.camMode = data->camMode();
        row.format = data->format();
        row.modeSendToCam = data->modeSendToCam();
    }
    return row;
}

// The axis pointer is remembered even when the page is gone, and must stay valid until it is
// replaced. The copy is refreshed before the page gets its address; a null axis leaves the earlier
// values in place.
void WiFiWindowPage::setWifiCameraNameOpticalAxis(int64_t camera, const _OpticalAxis_t* axis) {
    shellAxis_ = axis;
    opticalAxisChanged();
    if (page_) {
        page_->setWifiCameraNameOpticalAxis(camera, &axis_);
    }
}

// To be called after the shell changes the record it handed over, since the page sees only the
// copy in axis_.
void WiFiWindowPage::opticalAxisChanged() {
    if (shellAxis_ != nullptr) {
        axis_ = toViewer(*shellAxis_);
    }
}

bool WiFiWindowPage::getRecodingStatus() {
    return page_ && page_->getRecodingStatus();
}

void WiFiWindowPage::setImage(const platform::PixelBufferRef& frame) {
    if (page_) {
        page_->setImage(frame);
    }
}

void WiFiWindowPage::setCameraFreeSpaceStill(uint32_t movieSeconds, uint32_t stills) {
    if (page_) {
        page_->setCameraFreeSpaceStill(movieSeconds, stills);
    }
}

void WiFiWindowPage::setCameraCardStatus(uint32_t storage) {
    if (page_) {
        page_->setCameraCardStatus(storage);
    }
}

void WiFiWindowPage::notifyStillStatus(int64_t code) {
    if (page_) {
        page_->notifyStillStatus(code);
    }
}

void WiFiWindowPage::notifyRecStatusError(bool recording, int64_t code) {
    if (page_) {
        page_->notifyRecStatusError(recording, code);
    }
}

// The page's notification takes no argument, so the number is dropped here, as in the slow-card
// and recording-complete reports below.
void WiFiWindowPage::notifyDiskFull(int32_t) {
    if (page_) {
        page_->notifyDiskFull();
    }
}

void WiFiWindowPage::notifySlowCard(int32_t) {
    if (page_) {
        page_->notifySlowCard();
    }
}

void WiFiWindowPage::notifyRecComplete(int32_t) {
    if (page_) {
        page_->notifyRecComplete();
    }
}

// Only the file name goes on to the page; it may be empty of a value.
void WiFiWindowPage::notifyStillCompleteFile(int32_t, const std::optional<QString>& file) {
    if (page_) {
        page_->notifyStillCompleteFile(file);
    }
}

}  // namespace shell
