/*
 * Carries the camera link's callbacks over to CameraLinkEvents on the main thread. Most callbacks
 * copy their arguments into a closure, which post() queues and which then calls the matching
 * event. Live-view frames bypass that queue and go straight to the frame sink under a mutex. A
 * failed live-view start and a camera mode of -1 are answered on the link itself, within the
 * callback.
 */
#include "shell/CameraLinkGlue.h"

#include <optional>

#include "camera/interface/WiFiInterface.h"
#include "platform/MainQueue.h"

namespace shell {

// Only the context is tracked for destruction; events is a plain pointer, so it must stay valid
// for as long as the context lives.
CameraLinkGlue::CameraLinkGlue(QObject* context, CameraLinkEvents* events)
    : context_(context), events_(events) {}

// Takes the lock that frame delivery holds, so once this returns the former sink is not running
// and gets no more frames. A sink must not call this itself, as the mutex is not recursive. An
// empty sink drops frames.
void CameraLinkGlue::setFrameSink(FrameSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    frameSink_ = std::move(sink);
}

void CameraLinkGlue::post(std::function<void(CameraLinkEvents&)> work) {
    // Captures copies of the two pointers rather than this, so queued work does not depend on the
    // glue still existing. The context is tested when the work runs, not when it is queued.
    platform::MainQueue::async([context = context_, events = events_, work = std::move(work)] {
        if (context) {
            work(*events);
        }
    });
}

void CameraLinkGlue::myWiFiResultWiFiConnectCamera(WiFiInterface*, bool connected, int64_t camera) {
    post([=](CameraLinkEvents& e) { e.linkConnect(connected, camera); });
}

void CameraLinkGlue::myWiFiResultWiFiDisconnect(WiFiInterface*, bool) {
    post([](CameraLinkEvents& e) { e.linkDisconnect(); });
}

void CameraLinkGlue::myWiFiResultWiFiStatus(WiFiInterface*, const _CameraStatus_t* status) {
    // The fields are read out now because the closure runs after the callback has returned and
    // must not keep the pointer. A null status produces no report.
    if (status == nullptr) {
        return;
    }
    const uint32_t movie = status->remMov;
    const uint32_t stills = status->remCap;
    const uint32_t storage = status->storage;
    post([=](CameraLinkEvents& e) { e.linkStatus(movie, stills, storage); });
}

void CameraLinkGlue::myWiFiResultWiFiStartLiveview(WiFiInterface* link, bool ok) {
    if (!ok && link != nullptr) {
        link->WiFiStopLiveview();
    }
}

void CameraLinkGlue::myWiFiResultWiFiFrameLiveviewSize(WiFiInterface*, const uint8_t* bytes,
                                                       uint64_t size) {
    // Incomplete images are dropped before the lock is taken, so the sink sees only frames that
    // passed this check.
    if (!WiFiInterface::isCompleteJpeg(bytes, static_cast<size_t>(size))) {
        return;
    }
    std::lock_guard<std::mutex> lock(sinkMutex_);
    if (frameSink_) {
        frameSink_(bytes, size);
    }
}

void CameraLinkGlue::myWiFiResultWiFiCameraMode(WiFiInterface* link, int64_t mode) {
    if (mode == -1 && link != nullptr) {
        link->WiFiStopLiveview();
    }
}

void CameraLinkGlue::myWiFiResultWiFiStillCaptureError(WiFiInterface*, bool ok, int64_t code) {
    post([=](CameraLinkEvents& e) { e.linkStillCapture(ok, code); });
}

void CameraLinkGlue::myWiFiResultWiFiStartRecError(WiFiInterface*, bool recording, int64_t code) {
    post([=](CameraLinkEvents& e) { e.linkStartRec(recording, code); });
}

void CameraLinkGlue::myWiFiResultWiFiScreennail(WiFiInterface*,
                                                const platform::PixelBufferRef& image) {
    post([image](CameraLinkEvents& e) { e.linkScreennail(image); });
}

void CameraLinkGlue::myWiFiNotificationWiFiStateNotify(WiFiInterface*, int32_t code,
                                                       int32_t notify) {
    post([=](CameraLinkEvents& e) { e.linkState(code, notify); });
}

void CameraLinkGlue::myWiFiResultWiFiFile(WiFiInterface*, uint64_t transfer,
                                          WiFiFileOutcome outcome) {
    post([=](CameraLinkEvents& e) { e.linkFile(transfer, outcome); });
}

void CameraLinkGlue::myWiFiResultWiFiFileNotifyTotal(WiFiInterface*, uint64_t transfer,
                                                     uint64_t received, uint64_t total) {
    post([=](CameraLinkEvents& e) { e.linkFileProgress(transfer, received, total); });
}

void CameraLinkGlue::myWiFiResultWiFiLastFile(WiFiInterface*, const platform::Dictionary* info) {
    // Unlike a null status, a null record is still reported, as an empty optional, so the events
    // learn that there is no last file.
    std::optional<platform::Dictionary> copy;
    if (info != nullptr) {
        copy = *info;
    }
    post([copy = std::move(copy)](CameraLinkEvents& e) { e.linkLastFile(copy); });
}

void CameraLinkGlue::myWiFiResultWiFiLensCalib(WiFiInterface*, const _OpticalAxis_t& axis) {
    const _OpticalAxis_t copy = axis;
    post([copy](CameraLinkEvents& e) { e.linkLensCalib(copy); });
}

}  // namespace shell
