#pragma once
// What the application delegate asks of the live-view page ("WiFiWindow") and tells it of the
// camera. The page reads the shell's lens calibration record in place through the pointer it
// is given. Main thread only.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "camera/interface/WiFiLensCalibration.h"
#include "platform/PixelBuffer.h"
#include "shell/LiveViewRow.h"
#include "shell/ModePage.h"

class WiFiInterface;

namespace shell {

class LivePage : public ModePage {
public:
    // The camera code the page knows, 0 for none.
    virtual int64_t getWifiCameraName() { return cameraName_; }
    virtual LiveViewRow getWifiViewData() { return LiveViewRow{cameraName_, 200, 302, 1, 0}; }
    virtual void setWifiCameraNameOpticalAxis(int64_t camera, const _OpticalAxis_t* axis) {
        cameraName_ = camera;
        (void)axis;
    }
    // A recording or a capture is in progress.
    virtual bool getRecodingStatus() { return false; }
    // A decoded live frame (BGRA), from the shell's live frame feed.
    virtual void setImage(const platform::PixelBufferRef& frame) { (void)frame; }
    // The lens calibration record the page was given has changed in place.
    virtual void opticalAxisChanged() {}
    virtual void setCameraFreeSpaceStill(uint32_t movieSeconds, uint32_t stills) {
        (void)movieSeconds;
        (void)stills;
    }
    virtual void setCameraCardStatus(uint32_t storage) { (void)storage; }
    virtual void notifyStillStatus(int64_t code) { (void)code; }
    virtual void notifyRecStatusError(bool recording, int64_t code) {
        (void)recording;
        (void)code;
    }
    virtual void notifyDiskFull(int32_t code) { (void)code; }
    virtual void notifySlowCard(int32_t code) { (void)code; }
    virtual void notifyRecComplete(int32_t code) { (void)code; }
    // The capture is complete; file is the newest file's name when one was asked for.
    virtual void notifyStillCompleteFile(int32_t code, const std::optional<QString>& file) {
        (void)code;
        (void)file;
    }

private:
    int64_t cameraName_ = 0;
};

}  // namespace shell
