#pragma once
// The live-view page, WiFiWindow, in its role for the shell: the size-table row as the shell
// reads it, and the shell's lens calibration copied into the record layout the page reads in
// place. The page is its own view; the content area owns it once registered. Main thread only.

#include <QPointer>

#include "camerapages/WiFiWindow.h"
#include "shell/LivePage.h"
#include "shell/PageFactory.h"
#include "viewer/StitchViewParams.h"

namespace shell {

class WiFiWindowPage : public LivePage {
public:
    explicit WiFiWindowPage(const PageContext& context);

    QString getID() override;
    QWidget* view() override;
    void changeLayout(bool playerOnly) override;
    void setFullscreen(bool full) override;
    void moveWindow() override;
    void mouseDownInOtherRect() override;

    int64_t getWifiCameraName() override;
    LiveViewRow getWifiViewData() override;
    void setWifiCameraNameOpticalAxis(int64_t camera, const _OpticalAxis_t* axis) override;
    void opticalAxisChanged() override;
    bool getRecodingStatus() override;
    void setImage(const platform::PixelBufferRef& frame) override;
    void setCameraFreeSpaceStill(uint32_t movieSeconds, uint32_t stills) override;
    void setCameraCardStatus(uint32_t storage) override;
    void notifyStillStatus(int64_t code) override;
    void notifyRecStatusError(bool recording, int64_t code) override;
    void notifyDiskFull(int32_t code) override;
    void notifySlowCard(int32_t code) override;
    void notifyRecComplete(int32_t code) override;
    void notifyStillCompleteFile(int32_t code, const std::optional<QString>& file) override;

    camerapages::WiFiWindow* page() const { return page_; }

    // The same six rationals in the viewer's layout.
    static viewer::_OpticalAxis_t toViewer(const _OpticalAxis_t& axis);

private:
    QPointer<camerapages::WiFiWindow> page_;
    const _OpticalAxis_t* shellAxis_ = nullptr;
    viewer::_OpticalAxis_t axis_{};  // what the page reads
};

}  // namespace shell
