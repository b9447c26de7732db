#pragma once
// The facade's camera commands and their answers: profile, status, mode, settings, capture,
// recording, deleting files and the firmware version. Each request is one call of the flat
// camera interface under its request code; an answer is judged by the code posted last, a busy
// answer is retried once 0.5 s later, and a command of a sequence asks for the next one.
// Thread rule: the public W… operations may be called from any thread and post to the queue;
// the answer handlers run on the facade's queue.

#include <cstdint>
#include <optional>
#include <string>

#include "camera/interface/WiFiParameter.h"
#include "platform/Value.h"

class WiFiConnection;
class WiFiLinkContext;
class WiFiSequenceRunner;

class WiFiCommands {
public:
    WiFiCommands(WiFiLinkContext& context, WiFiConnection& connection,
                 WiFiSequenceRunner& sequences);
    WiFiCommands(const WiFiCommands&) = delete;
    WiFiCommands& operator=(const WiFiCommands&) = delete;

    // Posted to the queue.
    void WiFiGetProfile();
    void WiFiGetCameraStatus();
    void WiFiGetCameraMode();
    void WiFiSetCameraMode(int64_t mode);
    void WiFiGetCameraParam();
    void WiFiSetCameraParamValule(int32_t type, uint64_t value);
    void WiFiStillCapture();
    void WiFiStartRec();
    void WiFiStopRec();
    void WiFiDeleteFilesNum(const int32_t* indexes, int32_t count);
    void WifiGetDSCVersion();

    // Answers, on the queue.
    void notificationCommon(const platform::Dictionary& d);
    void notificationStatus(const platform::Dictionary& d);
    void notificationGetParam(const platform::Dictionary& d);
    void notificationProfile(const platform::Dictionary& d);
    void notificationDSCVersion(const platform::Dictionary& d);

    // _DV_MODE from a status's opMode; -1 for an unknown value.
    static int64_t modeFromOpMode(uint32_t opMode);
    // The mode posted for a requested one; nothing when it is not a mode.
    static std::optional<int> mappedCameraMode(int64_t mode, int64_t product);
    // The dual-lens camera's heartbeat is stopped while recording on these firmware versions.
    static bool stopsHeartbeatWhileRecording(float version);
    // The leading decimal number of a firmware version text; 0 when it has none.
    static float versionNumber(const std::string& text);

private:
    WiFiLinkContext& context_;
    WiFiConnection& connection_;
    WiFiSequenceRunner& sequences_;

    // ---- queue only ----
    WiFiParameter params_;
    int32_t backupMode_ = 0;
    int32_t backupType_ = 0;
    uint64_t backupValue_ = 0;
    float dscVersion_ = 0;
};
