#pragma once
// The camera-file viewer, WiFiViewerWindow, in its role for the shell, with the lens calibration
// copied into the record layout the page reads in place. The page is its own view; the content
// area owns it once registered. Main thread only.

#include <QPointer>

#include "camerapages/WiFiViewerWindow.h"
#include "shell/CameraFilePage.h"
#include "shell/PageFactory.h"
#include "viewer/StitchViewParams.h"

namespace shell {

class WiFiViewerWindowPage : public CameraFilePage {
public:
    explicit WiFiViewerWindowPage(const PageContext& context);

    QString getID() override;
    QWidget* view() override;
    void changeLayout(bool playerOnly) override;
    void setFullscreen(bool full) override;
    void moveWindow() override;
    void mouseDownInOtherRect() override;

    void setPlayer(media::MyAVPlayer* player) override;
    void setImage(const platform::PixelBufferRef& image) override;
    void setFileInfoFilenameDatePrevNextCamNameOpticalAxis(const platform::Dictionary& info,
                                                           const QString& name,
                                                           const platform::Value& date, bool prev,
                                                           bool next, int64_t camera,
                                                           const _OpticalAxis_t* axis) override;
    void opticalAxisChanged() override;

private:
    QPointer<camerapages::WiFiViewerWindow> page_;
    const _OpticalAxis_t* shellAxis_ = nullptr;
    viewer::_OpticalAxis_t axis_{};  // what the page reads
};

}  // namespace shell
