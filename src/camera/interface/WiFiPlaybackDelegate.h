#pragma once
// What WiFiInterface reports to the thumbnail grid while it lists the camera's files. Every
// operation has an empty default; calls come on the facade's queue "nebiq.wifi.queue".

#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/Value.h"

class WiFiInterface;

class WiFiPlaybackDelegate {
public:
    virtual ~WiFiPlaybackDelegate() = default;

    // Sorted oldest first; null when the list is empty or could not be read.
    virtual void myWiFiResultWiFiFiles(WiFiInterface*, const std::vector<platform::Dictionary>*) {}
    virtual void myWiFiResultWiFiThumbnailUserInfo(WiFiInterface*, const platform::PixelBufferRef&,
                                                   const platform::Dictionary&) {}
    virtual void myWiFiResultWiFiDeleteFiles(WiFiInterface*, bool) {}
};
