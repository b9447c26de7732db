#pragma once
// The facade's live view: starts and stops the live-view client with the camera's sound, hands
// each frame to the delegate (the first one also as the start's answer) and feeds the sound to
// its output once ten packets have come.
// Thread rule: start, stop and shutDown run on the facade's queue; the frame and sound handlers
// on the live-view client's thread. Everything both sides touch is under liveMutex_.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/Value.h"

namespace camera {
class AudioStream;
}
class WiFiLinkContext;
class WiFiSequenceRunner;

class WiFiLiveView {
public:
    WiFiLiveView(WiFiLinkContext& context, WiFiSequenceRunner& sequences);
    WiFiLiveView(const WiFiLiveView&) = delete;
    WiFiLiveView& operator=(const WiFiLiveView&) = delete;

    // Posted to the queue.
    void WiFiStartLiveview();
    void WiFiStopLiveview();

    // ---- queue only ----
    // Stops the client and its sound, if any.
    void shutDown();
    // Stops the client, if any; the sound plays on.
    void stopLiveClient();

    // On the live-view client's thread.
    void notificationLiviView(const platform::Dictionary& d);
    void notificationAudio(const platform::Dictionary& d);

private:
    void startLiveview();
    void stopSound();

    WiFiLinkContext& context_;
    WiFiSequenceRunner& sequences_;

    std::mutex liveMutex_;           // guards the fields below
    bool liveStartPending_ = false;  // the request code is 6
    bool liveRunning_ = false;       // a client handle exists
    int64_t liveProduct_ = -1;
    std::shared_ptr<camera::AudioStream> audioStream_;
    uint64_t audioCount_ = 0;
    bool audioFlag_ = false;
};
