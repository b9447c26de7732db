#pragma once
// The one object through which the application talks to the camera: it finds the camera by
// discovery, connects and keeps looking for it when it is lost, turns every request into a call
// of the flat camera interface on its serial queue "nebiq.wifi.queue" (a second attempt 0.5 s
// later when a call is not accepted), re-sends requests answered busy or refused, runs live view
// with its sound, the camera's HTTP requests and timed command sequences, and reports to its
// delegates.
// Thread rule: public operations may be called from any thread and return at once. All state
// lives on the serial queue: every protocol answer hops there before it is handled, and every
// QWF_ call (retries included) is made there. Live-view frames and sound are handled on the
// live-view client's thread under liveMutex_. Delegates are held weakly. The facade must not be
// released on its own queue (from inside a delegate call): its destructor joins that queue.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/files/QFSize.h"
#include "camera/files/QFURL.h"
#include "camera/interface/WiFiDevice.h"
#include "camera/interface/WiFiInterfaceDelegate.h"
#include "camera/interface/WiFiLensCalibration.h"
#include "camera/interface/WiFiParameter.h"
#include "camera/interface/WiFiPlaybackDelegate.h"
#include "camera/interface/WifiSeqCmd.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"

namespace camera {
class AudioStream;
}

// A key of our own in the file dictionary handed to WiFiGetFileSourceInfo (a bool).
inline constexpr const char* WiFiKeepExistingFileKey = "WiFiKeepExistingFile";

class WiFiInterface : public std::enable_shared_from_this<WiFiInterface> {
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
    platform::DispatchQueue& wifiQueue() { return wifiQueue_; }

private:
    using Handler = void (WiFiInterface::*)(const platform::Dictionary&);

    WiFiInterface() = default;
    void start(std::weak_ptr<WiFiInterfaceDelegate> delegate);
    void observe(const char* name, Handler handler);
    void async(std::function<void()> task);
    template <class F>
    void report(F&& f);
    template <class F>
    void reportPb(F&& f);

    // Queue-only operations.
    void _wifiClientInitialize();
    void _wifiTerminate();
    void connectDevice();
    void searchDevice();
    void link();
    // Bounds the wait for the connect just posted; a silent session counts as a failed connect.
    void awaitConnectAnswer();
    void disconnectDone();
    void setProcess(int64_t process);
    int callQWF(const std::function<int()>& call);
    // Posts a request: a second attempt 0.5 s after a refusal; answers the last result.
    int postRequest(int64_t process, const std::function<int()>& call,
                    const std::function<void()>& beforeSecond = {});
    // The one retry of a busy or refused answer: one call, 0.5 s later, on the queue.
    void retryLater(std::chrono::milliseconds documented, std::function<int()> call);
    void retryConnect();
    void startSearchTimer();
    void stopLiveClient();
    void stateCall(int32_t code, int32_t notify);
    void _execSeqCmd();
    void heartbeatStop();
    void heartbeatStart();
    void sleepScaled(std::chrono::milliseconds documented);
    std::string key() const;
    // The file-body and screennail URLs of the connected camera.
    std::optional<QFURL> MakeFileURLPath(const std::string& accessPath) const;
    std::optional<QFURL> MakeSCNURLPathIndex(const std::string& path, long index) const;
    void sendSeekCommand(const std::string& accessPath);
    void sendStopCommand(const std::string& accessPath, int times);
    void getFiles();
    void _getFileThumbnailSizeUserInfo(const platform::Dictionary& info, QFSize size,
                                       const platform::Dictionary& userInfo);
    void _getFileScreennail(const platform::Dictionary& info);
    void _getFileBodyFileInfo(uint64_t transfer, const std::string& localPath,
                              const platform::Dictionary& info);
    void _getLensCalibration();

    // Handlers, on the queue.
    void notificationClientFound(const platform::Dictionary& d);
    void notificationConnect(const platform::Dictionary& d);
    void notificationCommon(const platform::Dictionary& d);
    void notificationStatus(const platform::Dictionary& d);
    void notificationGetParam(const platform::Dictionary& d);
    void notificationProfile(const platform::Dictionary& d);
    void notificationDSCVersion(const platform::Dictionary& d);
    void notificationNotify(const platform::Dictionary& d);
    // On the live-view client's thread.
    void notificationLiviView(const platform::Dictionary& d);
    void notificationAudio(const platform::Dictionary& d);
    // On the queue, inside LVC_OneShot.
    void notificationPlayBack(const platform::Dictionary& d);

    mutable std::mutex delegateMutex_;  // guards the two delegates
    std::weak_ptr<WiFiInterfaceDelegate> delegate_;
    std::weak_ptr<WiFiPlaybackDelegate> delegatePb_;

    // ---- queue only ----
    WiFiDevice device_;
    WiFiParameter params_;
    int32_t backupMode_ = 0;
    int32_t backupType_ = 0;
    uint64_t backupValue_ = 0;
    float dscVersion_ = 0;
    int discoveryTarget_ = 0;
    int connectErrors_ = 0;
    bool sessionUsed_ = false;  // the current session has been asked to connect
    uint64_t searchTimerGeneration_ = 0;
    uint64_t connectWaitGeneration_ = 0;  // a new connect or its answer ends the last wait
    bool userDisconnected_ = false;       // set by the user's disconnect, cleared by a connect
    double pendingWait_ = 0;
    _OpticalAxis_t calib_{};
    uint64_t fileTransfer_ = 0;  // the file download that runs, 0 for none

    // ---- shared ----
    std::atomic<bool> inCall_{false};  // a QWF_ call runs on the queue
    std::atomic<bool> stopping_{false};
    std::atomic<bool> thumbnailCancel_{false};
    std::atomic<uint64_t> nextFileTransfer_{1};
    std::mutex seqMutex_;  // guards sequenceCmd_
    std::deque<WifiSeqCmd> sequenceCmd_;
    std::mutex liveMutex_;           // guards the live-view fields below
    bool liveStartPending_ = false;  // process is 6
    bool liveRunning_ = false;       // a client handle exists
    int64_t liveProduct_ = -1;
    std::shared_ptr<camera::AudioStream> audioStream_;
    uint64_t audioCount_ = 0;
    bool audioFlag_ = false;

    platform::DispatchQueue wifiQueue_{"nebiq.wifi.queue"};
    std::vector<platform::NotificationCenter::Token> tokens_;  // last: stop senders first
};
