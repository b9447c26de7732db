#pragma once
// The camera link's one delegate. Every report is copied and continued on the main queue
// without waiting, in the order it came, and reaches the events only while their context
// object lives; no link thread ever waits for the main thread. Two reports stop live view on
// the calling thread (the link's requests are safe from any thread), and live-view frames go to
// the frame sink on the link's live-view thread, which must copy what it keeps.
// Thread rule: the link calls from its threads; construct and set the sink on the main thread
// before the link exists.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <mutex>

#include "camera/interface/WiFiInterfaceDelegate.h"
#include "shell/CameraLinkEvents.h"

namespace shell {

class CameraLinkGlue : public WiFiInterfaceDelegate {
public:
    using FrameSink = std::function<void(const uint8_t* bytes, uint64_t size)>;

    CameraLinkGlue(QObject* context, CameraLinkEvents* events);
    // May be set while the link runs; frames then go to the new sink.
    void setFrameSink(FrameSink sink);

    void myWiFiResultWiFiConnectCamera(WiFiInterface*, bool connected, int64_t camera) override;
    void myWiFiResultWiFiDisconnect(WiFiInterface*, bool) override;
    void myWiFiResultWiFiStatus(WiFiInterface*, const _CameraStatus_t* status) override;
    void myWiFiResultWiFiStartLiveview(WiFiInterface* link, bool ok) override;
    void myWiFiResultWiFiFrameLiveviewSize(WiFiInterface*, const uint8_t* bytes,
                                           uint64_t size) override;
    void myWiFiResultWiFiCameraMode(WiFiInterface* link, int64_t mode) override;
    void myWiFiResultWiFiStillCaptureError(WiFiInterface*, bool ok, int64_t code) override;
    void myWiFiResultWiFiStartRecError(WiFiInterface*, bool recording, int64_t code) override;
    void myWiFiResultWiFiScreennail(WiFiInterface*, const platform::PixelBufferRef& image) override;
    void myWiFiNotificationWiFiStateNotify(WiFiInterface*, int32_t code, int32_t notify) override;
    void myWiFiResultWiFiFile(WiFiInterface*, uint64_t transfer, WiFiFileOutcome outcome) override;
    void myWiFiResultWiFiFileNotifyTotal(WiFiInterface*, uint64_t transfer, uint64_t received,
                                         uint64_t total) override;
    void myWiFiResultWiFiLastFile(WiFiInterface*, const platform::Dictionary* info) override;
    void myWiFiResultWiFiLensCalib(WiFiInterface*, const _OpticalAxis_t& axis) override;

private:
    // Queues the work for the main thread.
    void post(std::function<void(CameraLinkEvents&)> work);

    QPointer<QObject> context_;
    CameraLinkEvents* events_;
    std::mutex sinkMutex_;  // guards frameSink_; held only for the sink's copy of a frame
    FrameSink frameSink_;
};

}  // namespace shell
