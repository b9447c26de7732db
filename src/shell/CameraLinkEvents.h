#pragma once
// The camera link's reports as the application delegate handles them: copies of what the link
// lent, delivered on the main thread in the order the link made them. Every operation has an
// empty default. Main thread only.

#include <cstdint>
#include <optional>

#include "camera/interface/WiFiFileOutcome.h"
#include "camera/interface/WiFiLensCalibration.h"
#include "platform/PixelBuffer.h"
#include "platform/Value.h"

namespace shell {

class CameraLinkEvents {
public:
    virtual ~CameraLinkEvents() = default;
    virtual void linkConnect(bool connected, int64_t camera) {
        (void)connected;
        (void)camera;
    }
    virtual void linkDisconnect() {}
    virtual void linkStatus(uint32_t movieSeconds, uint32_t stills, uint32_t storage) {
        (void)movieSeconds;
        (void)stills;
        (void)storage;
    }
    virtual void linkStillCapture(bool ok, int64_t code) {
        (void)ok;
        (void)code;
    }
    virtual void linkStartRec(bool recording, int64_t code) {
        (void)recording;
        (void)code;
    }
    virtual void linkScreennail(const platform::PixelBufferRef& image) { (void)image; }
    virtual void linkState(int32_t code, int32_t notify) {
        (void)code;
        (void)notify;
    }
    virtual void linkFile(uint64_t transfer, WiFiFileOutcome outcome) {
        (void)transfer;
        (void)outcome;
    }
    virtual void linkFileProgress(uint64_t transfer, uint64_t received, uint64_t total) {
        (void)transfer;
        (void)received;
        (void)total;
    }
    virtual void linkLastFile(const std::optional<platform::Dictionary>& info) { (void)info; }
    virtual void linkLensCalib(const _OpticalAxis_t& axis) { (void)axis; }
};

}  // namespace shell
