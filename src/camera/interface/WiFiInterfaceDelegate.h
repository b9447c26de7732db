#pragma once
// What WiFiInterface reports to the application: connection, status, live view, commands,
// files and the lens calibration. Every operation has an empty default. Calls come on the
// facade's queue "nebiq.wifi.queue", live-view frames on the live-view client's thread;
// records passed by pointer are valid only during the call. A delegate that touches the user
// interface hops to the main queue itself.

#include <chrono>
#include <cstdint>

#include "camera/interface/WiFiFileOutcome.h"
#include "camera/interface/WiFiLensCalibration.h"
#include "camera/interface/WiFiParameter.h"
#include "camera/protocol/QWFTypes.h"
#include "platform/PixelBuffer.h"
#include "platform/Value.h"

class WiFiInterface;

class WiFiInterfaceDelegate {
public:
    virtual ~WiFiInterfaceDelegate() = default;

    // Camera code 410, 420, 430, or 0 when not connected.
    virtual void myWiFiResultWiFiConnectCamera(WiFiInterface*, bool, int64_t) {}
    virtual void myWiFiResultWiFiDisconnect(WiFiInterface*, bool) {}
    virtual void myWiFiResultWiFiProfile(WiFiInterface*, const _PrivateProfile_t*) {}
    virtual void myWiFiResultWiFiStatus(WiFiInterface*, const _CameraStatus_t*) {}
    virtual void myWiFiResultWiFiStartLiveview(WiFiInterface*, bool) {}
    virtual void myWiFiResultWiFiStopLiveview(WiFiInterface*, bool) {}
    virtual void myWiFiResultWiFiFrameLiveviewSize(WiFiInterface*, const uint8_t*, uint64_t) {}
    virtual void myWiFiResultWiFiCameraMode(WiFiInterface*, int64_t) {}
    virtual void myWiFiResultWiFiCameraParam(WiFiInterface*, const WiFiParameter*) {}
    virtual void myWiFiResultWiFiStillCaptureError(WiFiInterface*, bool, int64_t) {}
    virtual void myWiFiResultWiFiStartRecError(WiFiInterface*, bool, int64_t) {}
    virtual void myWiFiResultWiFiRecoding(WiFiInterface*, std::chrono::system_clock::time_point) {}
    virtual void myWiFiResultWiFiStopRec(WiFiInterface*, bool) {}
    virtual void myWiFiResultWiFiScreennail(WiFiInterface*, const platform::PixelBufferRef&) {}
    virtual void myWiFiNotificationWiFiStateNotify(WiFiInterface*, int32_t, int32_t) {}
    // A file download's end and progress, each with the id WiFiGetFileSourceInfo answered.
    virtual void myWiFiResultWiFiFile(WiFiInterface*, uint64_t, WiFiFileOutcome) {}
    virtual void myWiFiResultWiFiFileNotifyTotal(WiFiInterface*, uint64_t, uint64_t, uint64_t) {}
    virtual void myWiFiResultWiFiLastFile(WiFiInterface*, const platform::Dictionary*) {}
    virtual void myWiFiResultWiFiLensCalib(WiFiInterface*, const _OpticalAxis_t&) {}
    // Null for none.
    virtual void myWiFiResultWiFiDSCVersion(WiFiInterface*, const char*) {}
};
