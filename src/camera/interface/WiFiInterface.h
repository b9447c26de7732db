#pragma once
// The one object through which the application talks to the camera: it finds the camera by
// discovery, connects and keeps looking for it when it is lost, turns every request into a call
// of the flat camera interface on its serial queue "nebiq.wifi.queue" (a second attempt 0.5 s
// later when a call is not accepted), re-sends requests answered busy or refused, runs live view
// with its sound, the camera's HTTP requests and timed command sequences, and reports to its
// delegates. Each of these jobs is a part of its own (WiFiConnection, WiFiCommands,
// WiFiLiveView, WiFiTransfers, WiFiSequenceRunner over the shared WiFiLinkContext); the facade
// keeps the interface and hands each call and each answer to its part.
// Thread rule: public operations may be called from any thread and return at once. All state
// lives on the serial queue: every protocol answer hops there before it is handled, and every
// QWF_ call (retries included) is made there. Live-view frames and sound are handled on the
// live-view client's thread under the live view's lock. Delegates are held weakly. The facade must
// not be released on its own queue (from inside a delegate call): its destructor joins that queue.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/files/QFSize.h"
#include "camera/interface/WiFiInterfaceDelegate.h"
#include "camera/interface/WiFiPlaybackDelegate.h"
#include "camera/interface/WifiSeqCmd.h"
#include "camera/protocol/QWFTypes.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"

class WiFiCommands;
class WiFiConnection;
class WiFiLinkContext;
class WiFiLiveView;
class WiFiSequenceRunner;
class WiFiTransfers;

// A key of our own in the file dictionary handed to WiFiGetFileSourceInfo (a bool).
inline constexpr const char* WiFiKeepExistingFileKey = "WiFiKeepExistingFile";

class WiFiInterface {
public:
    // A single-lens camera answering connects as busy is tried this many further times.
    static constexpr int kSingleLensConnectRetries = 20;
    static constexpr int kDualLensConnectRetries = 4;

    // Starts discovery at once.
    static std::shared_ptr<WiFiInterface> create(std::weak_ptr<WiFiInterfaceDelegate> delegate);
    ~WiFiInterface();
    WiFiInterface(const WiFiInterface&) = delete;
    WiFiInterface& operator=(const WiFiInterface&) = delete;

    std::shared_ptr<WiFiInterfaceDelegate> delegate() const;
    void setDelegate(std::weak_ptr<WiFiInterfaceDelegate> delegate);
    std::shared_ptr<WiFiPlaybackDelegate> delegatePb() const;
    void setDelegatePb(std::weak_ptr<WiFiPlaybackDelegate> delegate);

    // ---- camera commands ----
    void WiFiConnect();
    void WiFiSearchDevice();
    void WiFiLink();
    void WiFiDisconnect();
    void WiFiGetProfile();
    void WiFiSetProfile(const _PrivateProfile_t& profile);  // does nothing
    void WiFiGetCameraStatus();
    void WiFiStartLiveview();
    void WiFiStopLiveview();
    void WiFiOneShotLiveview();  // does nothing
    void WiFiGetCameraMode();
    void WiFiSetCameraMode(int64_t mode);
    void WiFiGetCameraParam();
    void WiFiSetCameraParamValule(int32_t type, uint64_t value);
    void WiFiStillCapture();
    void WiFiStartRec();
    void WiFiStopRec();
    // The indexes are copied before the call returns.
    void WiFiDeleteFilesNum(const int32_t* indexes, int32_t count);
    void WifiGetDSCVersion();
    // 410, 420, 430 for products 0, 1, 2; 0 otherwise.
    static int64_t convCameraType(int64_t product);

    // ---- HTTP requests ----
    void WiFiGetFiles();
    void WiFiGetLastFile();
    void WiFiGetThumbnailSizeUserInfo(platform::Dictionary info, QFSize size,
                                      platform::Dictionary userInfo);
    // Takes effect at once, on the caller's thread.
    void WiFiCancelThumbnail(bool cancel);
    void WiFiGetScreennail(platform::Dictionary info);
    // Answers the download's id, which its progress and its one result carry. With
    // WiFiKeepExistingFileKey true in info, a file standing at localPath when the body is
    // complete is kept and the download fails.
    uint64_t WiFiGetFileSourceInfo(std::string localPath, platform::Dictionary info);
    // Cancels the file download that runs; its result then says Cancelled.
    void WiFiGetFileCancel();
    void WifiGetLensCalib();

    // ---- command sequences ----
    void WifiAddSequenceCommandParam1Param2SuffixWait(int64_t commandID, int64_t param1,
                                                      int64_t param2, double suffixWait);
    void WifiStartSequenceCommand();

    // ---- rules, public for their tests ----
    // _DV_MODE from a status's opMode; -1 for an unknown value.
    static int64_t modeFromOpMode(uint32_t opMode);
    // Product from the discovery reply's name field (at most 15 bytes); nothing for an unknown.
    static std::optional<int64_t> productFromName(const uint8_t* field, size_t size);
    // The mode posted for a requested one; nothing when it is not a mode.
    static std::optional<int> mappedCameraMode(int64_t mode, int64_t product);
    // The dual-lens camera's heartbeat is stopped while recording on these firmware versions.
    static bool stopsHeartbeatWhileRecording(float version);
    // The leading decimal number of a firmware version text; 0 when it has none.
    static float versionNumber(const std::string& text);
    // A complete JPEG (FF D8 ... FF D9) of 4 to 10,000,000 bytes.
    static bool isCompleteJpeg(const uint8_t* bytes, size_t size);

    // The facade's queue: tests wait on it with sync().
    platform::DispatchQueue& wifiQueue();

private:
    WiFiInterface();
    void start(std::weak_ptr<WiFiInterfaceDelegate> delegate);
    // Hands each answer of the flat interface to its part on the queue.
    void observe(const char* name, std::function<void(const platform::Dictionary&)> handler);

    // The parts, each with one job; all share the context and are used on its queue.
    std::unique_ptr<WiFiLinkContext> context_;
    std::unique_ptr<WiFiSequenceRunner> sequences_;
    std::unique_ptr<WiFiLiveView> liveView_;
    std::unique_ptr<WiFiConnection> connection_;
    std::unique_ptr<WiFiCommands> commands_;
    std::unique_ptr<WiFiTransfers> transfers_;

    std::vector<platform::NotificationCenter::Token> tokens_;  // last: stop senders first
};
