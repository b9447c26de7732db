#pragma once
// What the application delegate asks of the camera-file viewer ("WiFiViewerWindow"). Main
// thread only.

#include <QString>

#include <cstdint>

#include "camera/interface/WiFiLensCalibration.h"
#include "platform/PixelBuffer.h"
#include "platform/Value.h"
#include "shell/ModePage.h"

namespace media {
class MyAVPlayer;
}

namespace shell {

class CameraFilePage : public ModePage {
public:
    virtual void setPlayer(media::MyAVPlayer* player) { (void)player; }
    // The screennail, or null when none came.
    virtual void setImage(const platform::PixelBufferRef& image) { (void)image; }
    // The lens calibration record the page was given has changed in place.
    virtual void opticalAxisChanged() {}
    virtual void setFileInfoFilenameDatePrevNextCamNameOpticalAxis(
        const platform::Dictionary& info, const QString& name, const platform::Value& date,
        bool prev, bool next, int64_t camera, const _OpticalAxis_t* axis) {
        (void)info;
        (void)name;
        (void)date;
        (void)prev;
        (void)next;
        (void)camera;
        (void)axis;
    }
};

}  // namespace shell
