#include "camera/interface/WiFiInterface.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "camera/files/QFFileDownloader.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFFileManager.h"
#include "camera/files/QFHTTPClient.h"
#include "camera/files/QFJpegDecoder.h"
#include "camera/interface/WiFiCallbacks.h"
#include "camera/interface/WiFiCameraURLs.h"
#include "camera/interface/WiFiLinkSettings.h"
#include "camera/interface/WiFiNotifications.h"
#include "camera/liveview/AudioStream.h"
#include "camera/liveview/LVC.h"
#include "camera/protocol/QWF.h"
#include "platform/Log.h"

using namespace std::chrono_literals;
using platform::Dictionary;
using platform::Value;

namespace {

constexpr auto kRetryDelay = 500ms;
constexpr auto kDualConnectDelay = 3000ms;
constexpr auto kSearchTimer = 1000ms;
constexpr auto kStopCommandLead = 2000ms;
constexpr auto kHttpIdleTimeout = 5000ms;
constexpr uint64_t kMaxDocumentBytes = 1'000'000;

bool isStateCode(int64_t code) {
    return code == WIFI_RESULT_FAIL || code == WIFI_RESULT_TIMEOUT;
}
bool isBusyCode(int64_t code) {
    return code == WIFI_RESULT_BUSY || code == WIFI_RESULT_NOT_IDLE;
}

template <class T>
bool recordOf(const Dictionary& d, const char* key, T& out) {
    const Value::Bytes* b = d.get(key).bytes();
    if (b == nullptr || b->size() != sizeof(T)) {
        return false;
    }
    std::memcpy(&out, b->data(), sizeof(T));
    return true;
}

int32_t codeOf(const Dictionary& d) {
    return static_cast<int32_t>(d.get(kWiFiKeyError).toInt(-1));
}

std::string lowercaseExtension(const std::string& path) {
    return QFURL::lowercased(QFURL::pathExtension(path));
}

platform::PixelBufferRef imageFromJpeg(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    std::string error;
    auto image = QFJpegDecoder::decode(bytes, size, 0, 0, &error);
    if (!image) {
        platform::Log::format("WiFiInterface: screennail is no picture: %s", error.c_str());
    }
    return image;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and delegates

std::shared_ptr<WiFiInterface> WiFiInterface::create(
    std::weak_ptr<WiFiInterfaceDelegate> delegate) {
    std::shared_ptr<WiFiInterface> wifi(new WiFiInterface());
    wifi->start(std::move(delegate));
    return wifi;
}

void WiFiInterface::start(std::weak_ptr<WiFiInterfaceDelegate> delegate) {
    setDelegate(std::move(delegate));
    observe(MSG_WiFiClientFound, &WiFiInterface::notificationClientFound);
    observe(MSG_WiFiConnect, &WiFiInterface::notificationConnect);
    observe(MSG_WiFiGetParams, &WiFiInterface::notificationGetParam);
    observe(MSG_WiFiCommonReply, &WiFiInterface::notificationCommon);
    observe(MSG_WiFiGetStatus, &WiFiInterface::notificationStatus);
    observe(MSG_WiFiGetProfile, &WiFiInterface::notificationProfile);
    observe(MSG_WiFiGetDSCVersion, &WiFiInterface::notificationDSCVersion);
    observe(MSG_WiFiNotification, &WiFiInterface::notificationNotify);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Frames and sound stay on the live-view thread; only the facade's own client counts.
    auto mine = [this](const Dictionary& d) {
        auto user = d.get(kWiFiKeyCbrParam).object<void>();
        return user.get() == static_cast<void*>(this);
    };
    tokens_.push_back(center.addObserver(MSG_WiFiLiveView, nullptr,
                                         [this, mine](const platform::Notification& n) {
                                             if (!stopping_ && mine(n.userInfo)) {
                                                 notificationLiviView(n.userInfo);
                                             }
                                         }));
    tokens_.push_back(center.addObserver(MSG_WiFiLiveViewAudio, nullptr,
                                         [this, mine](const platform::Notification& n) {
                                             if (!stopping_ && mine(n.userInfo)) {
                                                 notificationAudio(n.userInfo);
                                             }
                                         }));
    tokens_.push_back(center.addObserver(
        MSG_WiFiPlayBack, nullptr, [this, mine](const platform::Notification& n) {
            if (!stopping_ && mine(n.userInfo) && wifiQueue_.isCurrent()) {
                notificationPlayBack(n.userInfo);
            }
        }));
    async([this] { WiFiConnect(); });
}

WiFiInterface::~WiFiInterface() {
    // Stop senders, finish off the link on the queue, then drain and join it.
    tokens_.clear();
    stopping_ = true;
    wifiQueue_.sync([this] { _wifiTerminate(); });
    wifiQueue_.shutdown();
}

std::shared_ptr<WiFiInterfaceDelegate> WiFiInterface::delegate() const {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return delegate_.lock();
}

void WiFiInterface::setDelegate(std::weak_ptr<WiFiInterfaceDelegate> delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<WiFiPlaybackDelegate> WiFiInterface::delegatePb() const {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return delegatePb_.lock();
}

void WiFiInterface::setDelegatePb(std::weak_ptr<WiFiPlaybackDelegate> delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    delegatePb_ = std::move(delegate);
}

template <class F>
void WiFiInterface::report(F&& f) {
    if (auto d = delegate()) {
        f(*d);
    }
}

template <class F>
void WiFiInterface::reportPb(F&& f) {
    if (auto d = delegatePb()) {
        f(*d);
    }
}

void WiFiInterface::observe(const char* name, Handler handler) {
    tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [this, handler](const platform::Notification& n) {
            // A refusal delivered inside our own call belongs to the posting code, which
            // makes the one second attempt itself.
            if (stopping_ || (inCall_ && wifiQueue_.isCurrent())) {
                return;
            }
            Dictionary copy = n.userInfo;
            async([this, handler, copy = std::move(copy)] { (this->*handler)(copy); });
        }));
}

void WiFiInterface::async(std::function<void()> task) {
    wifiQueue_.async([this, task = std::move(task)] {
        if (!stopping_) {
            task();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Queue helpers

void WiFiInterface::sleepScaled(std::chrono::milliseconds documented) {
    std::this_thread::sleep_for(WiFiLinkSettings::scaled(documented));
}

void WiFiInterface::setProcess(int64_t process) {
    device_.setProcess(process);
    std::lock_guard<std::mutex> lock(liveMutex_);
    liveStartPending_ = process == 6;
}

int WiFiInterface::callQWF(const std::function<int()>& call) {
    inCall_ = true;
    const int rc = call();
    inCall_ = false;
    return rc;
}

int WiFiInterface::postRequest(int64_t process, const std::function<int()>& call,
                               const std::function<void()>& beforeSecond) {
    setProcess(process);
    int rc = callQWF(call);
    if (rc != 0) {
        sleepScaled(kRetryDelay);
        if (beforeSecond) {
            beforeSecond();
        }
        rc = callQWF(call);
    }
    return rc;
}

void WiFiInterface::retryLater(std::chrono::milliseconds documented, std::function<int()> call) {
    wifiQueue_.after(WiFiLinkSettings::scaled(documented), [this, call = std::move(call)] {
        if (!stopping_) {
            callQWF(call);
        }
    });
}

void WiFiInterface::stateCall(int32_t code, int32_t notify) {
    report(
        [&](WiFiInterfaceDelegate& d) { d.myWiFiNotificationWiFiStateNotify(this, code, notify); });
}

void WiFiInterface::heartbeatStop() {
    QWF_StopHBTimer();
}
void WiFiInterface::heartbeatStart() {
    QWF_StartHBTimer();
}

std::string WiFiInterface::key() const {
    return device_.dscKey().value_or("");
}

std::optional<QFURL> WiFiInterface::MakeFileURLPath(const std::string& accessPath) const {
    return WiFiCameraURLs::fileBody(device_.product(), accessPath, key());
}

std::optional<QFURL> WiFiInterface::MakeSCNURLPathIndex(const std::string& path, long index) const {
    return WiFiCameraURLs::screennail(device_.product(), path, index, key());
}

void WiFiInterface::_wifiClientInitialize() {
    {
        std::lock_guard<std::mutex> lock(seqMutex_);
        sequenceCmd_.clear();
    }
    QWF_Terminate();
    QWF_Initialize(&zubwifi_notifi_callback, 0);
    device_.setInitFlag(true);
    sessionUsed_ = false;
}

void WiFiInterface::stopLiveClient() {
    LiveViewContext* handle = device_.lvc();
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        liveRunning_ = false;
    }
    if (handle != nullptr) {
        LVC_Stop(handle);
        device_.setLvc(nullptr);
    }
}

void WiFiInterface::_wifiTerminate() {
    stopLiveClient();
    std::shared_ptr<camera::AudioStream> audio;
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        audio = std::move(audioStream_);
        audioCount_ = 0;
        audioFlag_ = false;
    }
    if (audio) {
        audio->stopAudio();
    }
    sleepScaled(kRetryDelay);
    {
        std::lock_guard<std::mutex> lock(seqMutex_);
        sequenceCmd_.clear();
    }
    QWF_Terminate();
    device_.resetDevice();
    sessionUsed_ = false;
}

// ---------------------------------------------------------------------------------------------
// Discovery and connection

int64_t WiFiInterface::convCameraType(int64_t product) {
    switch (product) {
        case 0:
            return 410;
        case 1:
            return 420;
        case 2:
            return 430;
        default:
            return 0;
    }
}

std::optional<int64_t> WiFiInterface::productFromName(const uint8_t* field, size_t size) {
    if (field == nullptr) {
        return std::nullopt;
    }
    const size_t n = ::strnlen(reinterpret_cast<const char*>(field), std::min<size_t>(size, 15));
    const std::string name(reinterpret_cast<const char*>(field), n);
    if (name == "ZELMAR QX212") {
        return 0;
    }
    if (name == "ZELMAR QX212 4K") {
        return 1;
    }
    if (name == "ZELMAR QX848RT" || name == "ZELMAR Vintu360" || name == "ZELMAR VINTU360") {
        return 2;
    }
    return std::nullopt;
}

void WiFiInterface::WiFiConnect() {
    async([this] {
        userDisconnected_ = false;
        connectDevice();
    });
}

void WiFiInterface::connectDevice() {
    if (userDisconnected_) {
        return;
    }
    if (!device_.isInit()) {
        _wifiClientInitialize();
    }
    searchDevice();
}

void WiFiInterface::WiFiSearchDevice() {
    async([this] {
        userDisconnected_ = false;
        searchDevice();
    });
}

void WiFiInterface::searchDevice() {
    // After the user's disconnect only the user's next connect looks for the camera again.
    if (userDisconnected_) {
        return;
    }
    const int target = discoveryTarget_;
    const int rc = postRequest(
        0, [target] { return QWF_SearchClient(&zubwifi_clientfound_callback, 0, target); },
        [this] { _wifiClientInitialize(); });
    discoveryTarget_ ^= 1;
    if (rc != 0) {
        report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiConnectCamera(this, false, 0); });
    }
}

void WiFiInterface::startSearchTimer() {
    const uint64_t generation = ++searchTimerGeneration_;
    wifiQueue_.after(WiFiLinkSettings::scaled(kSearchTimer), [this, generation] {
        if (!stopping_ && generation == searchTimerGeneration_) {
            connectDevice();
        }
    });
}

void WiFiInterface::WiFiLink() {
    async([this] {
        userDisconnected_ = false;
        link();
    });
}

void WiFiInterface::link() {
    if (userDisconnected_) {
        return;
    }
    // A session connects once in its life: every new connection gets a fresh one.
    if (sessionUsed_ || !device_.isInit()) {
        _wifiClientInitialize();
    }
    const uint16_t port = device_.port();
    const std::string address = device_.pIP();
    auto connect = [port, address] {
        return QWF_Connect(port, address.c_str(), &zubwifi_connect_commonresult_callback, 1);
    };
    const int rc = postRequest(1, connect, [this] { _wifiClientInitialize(); });
    sessionUsed_ = true;
    if (rc != 0) {
        report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiConnectCamera(this, false, 0); });
        return;
    }
    awaitConnectAnswer();
}

void WiFiInterface::awaitConnectAnswer() {
    const uint64_t generation = ++connectWaitGeneration_;
    wifiQueue_.after(WiFiLinkSettings::connectAnswerWait(), [this, generation] {
        if (stopping_ || generation != connectWaitGeneration_) {
            return;
        }
        // A connect the session never answered has failed: tell the delegate and look again.
        platform::Log::line("WiFiInterface: the connect was not answered in time; searching again");
        ++connectWaitGeneration_;
        report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiConnectCamera(this, false, 0); });
        _wifiClientInitialize();
        searchDevice();
    });
}

void WiFiInterface::retryConnect() {
    const bool dual = device_.product() == 2;
    const int limit = dual ? kDualLensConnectRetries : kSingleLensConnectRetries;
    if (connectErrors_++ >= limit) {
        report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiConnectCamera(this, false, 0); });
        return;
    }
    // The retry has its own wait for an answer.
    ++connectWaitGeneration_;
    wifiQueue_.after(WiFiLinkSettings::scaled(dual ? kDualConnectDelay : kRetryDelay), [this] {
        if (!stopping_) {
            link();
        }
    });
}

void WiFiInterface::notificationClientFound(const Dictionary& d) {
    const Value::Bytes* ip = d.get(kWiFiKeyIP).bytes();
    if (ip == nullptr) {
        startSearchTimer();
        return;
    }
    device_.setPort(static_cast<uint16_t>(d.get(kWiFiKeyPort).toInt(0)));
    device_.setIP(reinterpret_cast<const char*>(ip->data()), std::min<size_t>(ip->size(), 15));
    const Value::Bytes* name = d.get(kWiFiKeyProduct).bytes();
    if (name != nullptr) {
        if (auto product = productFromName(name->data(), name->size())) {
            device_.setProduct(*product);
        }
    }
    link();
}

void WiFiInterface::notificationConnect(const Dictionary& d) {
    const int32_t code = codeOf(d);
    const uint64_t user = static_cast<uint64_t>(d.get(kWiFiKeyParam).toInt(0));
    if (code == WIFI_RESULT_NOT_SUPPORTED || code == WIFI_RESULT_STILL_WAITING) {
        return;  // not an answer to act on: the real one follows
    }
    ++connectWaitGeneration_;
    if (userDisconnected_) {
        return;  // a late answer to a link the user has dropped
    }
    device_.setLink(false);
    if (code == -1) {
        searchDevice();
    } else if (code == WIFI_RESULT_SUCCESS) {
        connectErrors_ = 0;
        device_.setLink(user == 1);
        bool keyFailed = false;
        if (device_.isLink() && device_.product() == 0) {
            char raw[17] = {};
            if (QWF_GetDscKey(raw) != 0) {
                keyFailed = true;
                device_.setLink(false);
            } else {
                raw[16] = '\0';
                char encoded[32] = {};
                WiFiDevice::makeBase64Base(raw, encoded);
                device_.setDscKey(std::string(encoded));
            }
        }
        const bool linked = device_.isLink();
        const int64_t camera = convCameraType(device_.product());
        report([&](WiFiInterfaceDelegate& dl) {
            dl.myWiFiResultWiFiConnectCamera(this, linked, camera);
        });
        if (keyFailed) {
            // Without the key the camera serves nothing: drop this session and look again.
            platform::Log::line("WiFiInterface: the camera key could not be read; searching again");
            _wifiClientInitialize();
            searchDevice();
            return;
        }
        if (linked) {
            WiFiGetCameraStatus();
        }
        heartbeatStart();
    } else if (isStateCode(code)) {
        stateCall(code, 0);
        report(
            [&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiConnectCamera(this, false, 0); });
    } else if (isBusyCode(code)) {
        retryConnect();
    } else {
        report(
            [&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiConnectCamera(this, false, 0); });
    }
}

void WiFiInterface::WiFiDisconnect() {
    async([this] {
        // From here nothing reconnects: no search, no connect retry, no waiting connect.
        userDisconnected_ = true;
        ++searchTimerGeneration_;
        ++connectWaitGeneration_;
        stopLiveClient();
        const int rc =
            postRequest(2, [] { return QWF_Disconnect(&zubwifi_commonresult_callback, 0); });
        if (rc != 0) {
            _wifiTerminate();
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiDisconnect(this, true); });
        }
    });
}

void WiFiInterface::disconnectDone() {
    report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiDisconnect(this, true); });
    // Finished on the queue, never on the session's own thread.
    wifiQueue_.after(WiFiLinkSettings::scaled(kRetryDelay), [this] {
        if (!stopping_) {
            _wifiTerminate();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Requests

void WiFiInterface::WiFiGetProfile() {
    async([this] {
        if (device_.product() != 0) {
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiProfile(this, nullptr); });
            return;
        }
        if (postRequest(3, [] { return QWF_GetProfile(&zubwifi_getprivateprofile_callback, 0); }) !=
            0) {
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiProfile(this, nullptr); });
        }
    });
}

void WiFiInterface::WiFiSetProfile(const _PrivateProfile_t&) {}
void WiFiInterface::WiFiOneShotLiveview() {}

void WiFiInterface::WiFiGetCameraStatus() {
    async([this] {
        (void)postRequest(5,
                          [] { return QWF_GetCameraStatus(&zubwifi_getcamerastatus_callback, 0); });
    });
}

void WiFiInterface::WiFiGetCameraMode() {
    async([this] {
        (void)postRequest(9,
                          [] { return QWF_GetCameraStatus(&zubwifi_getcamerastatus_callback, 0); });
    });
}

std::optional<int> WiFiInterface::mappedCameraMode(int64_t mode, int64_t product) {
    if (mode >= 0 && mode <= 3) {
        return static_cast<int>(mode);
    }
    if (mode == 4 || mode == 5) {
        return product == 0 ? 2 : static_cast<int>(mode);
    }
    return std::nullopt;
}

void WiFiInterface::WiFiSetCameraMode(int64_t mode) {
    async([this, mode] {
        if (auto mapped = mappedCameraMode(mode, device_.product())) {
            backupMode_ = *mapped;
            const int m = *mapped;
            if (postRequest(10, [m] {
                    return QWF_SetCameraMode(m, &zubwifi_commonresult_callback, 0);
                }) != 0) {
                report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiCameraMode(this, -1); });
            }
        }
        _execSeqCmd();
    });
}

void WiFiInterface::WiFiGetCameraParam() {
    async([this] {
        if (postRequest(11, [] { return QWF_GetCameraParams(&zubwifi_getcamparam_callback, 0); }) !=
            0) {
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiCameraParam(this, nullptr); });
        }
    });
}

void WiFiInterface::WiFiSetCameraParamValule(int32_t type, uint64_t value) {
    async([this, type, value] {
        backupType_ = type;
        backupValue_ = value;
        if (postRequest(12, [type, value] {
                return QWF_SetCameraParam(type, value, &zubwifi_commonresult_callback, 0);
            }) != 0) {
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiCameraParam(this, nullptr); });
        }
        _execSeqCmd();
    });
}

void WiFiInterface::WiFiStillCapture() {
    async([this] {
        if (postRequest(13, [] { return QWF_StillCapture(&zubwifi_commonresult_callback, 0); }) !=
            0) {
            report([&](WiFiInterfaceDelegate& d) {
                d.myWiFiResultWiFiStillCaptureError(this, false, 0);
            });
        }
        _execSeqCmd();
    });
}

bool WiFiInterface::stopsHeartbeatWhileRecording(float version) {
    return (version >= 1.0f && version < 1.02f) || version < 0.31f;
}

void WiFiInterface::WiFiStartRec() {
    async([this] {
        if (postRequest(14, [] { return QWF_StartRec(&zubwifi_commonresult_callback, 0); }) != 0) {
            report(
                [&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiStartRecError(this, false, 0); });
        }
        if (device_.product() == 2) {
            if (stopsHeartbeatWhileRecording(dscVersion_)) {
                heartbeatStop();
            }
            if (device_.lvc() != nullptr) {
                LVC_SetDisableTimeout(device_.lvc(), 1);
            }
        }
        _execSeqCmd();
    });
}

void WiFiInterface::WiFiStopRec() {
    async([this] {
        if (postRequest(15, [] { return QWF_StopRec(&zubwifi_commonresult_callback, 0); }) != 0) {
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiStopRec(this, false); });
        }
        if (device_.lvc() != nullptr) {
            LVC_SetDisableTimeout(device_.lvc(), 0);
        }
        heartbeatStart();
        _execSeqCmd();
    });
}

void WiFiInterface::WiFiDeleteFilesNum(const int32_t* indexes, int32_t count) {
    std::vector<int32_t> copy;
    if (indexes != nullptr && count > 0) {
        copy.assign(indexes, indexes + count);
    }
    async([this, copy = std::move(copy)] {
        const int rc = postRequest(18, [&copy] {
            return QWF_DeleteFiles(copy.data(), static_cast<int>(copy.size()),
                                   &zubwifi_commonresult_callback, 0);
        });
        if (rc != 0) {
            reportPb([&](WiFiPlaybackDelegate& d) { d.myWiFiResultWiFiDeleteFiles(this, false); });
        }
    });
}

void WiFiInterface::WifiGetDSCVersion() {
    async([this] {
        if (postRequest(19, [] { return QWF_GetFWVersion(&zubwifi_getdscversion_callback, 0); }) !=
            0) {
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiDSCVersion(this, nullptr); });
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Answers

void WiFiInterface::notificationCommon(const Dictionary& d) {
    const int32_t code = codeOf(d);
    if (code == WIFI_RESULT_STILL_WAITING) {
        return;  // the request stays pending: its real answer follows
    }
    if (isStateCode(code)) {
        stateCall(code, 0);
    }
    const bool busy = isBusyCode(code);
    switch (device_.process()) {
        case 1:
            if (busy) {
                retryConnect();
            }
            break;
        case 2:
            if (busy) {
                retryLater(kRetryDelay,
                           [] { return QWF_Disconnect(&zubwifi_commonresult_callback, 0); });
            } else {
                // Whatever the camera said, the user's disconnect is done.
                disconnectDone();
            }
            break;
        case 5:
            if (busy) {
                retryLater(kRetryDelay, [] {
                    return QWF_GetCameraStatus(&zubwifi_getcamerastatus_callback, 0);
                });
            }
            break;
        case 10:
            if (busy) {
                const int m = backupMode_;
                retryLater(kRetryDelay,
                           [m] { return QWF_SetCameraMode(m, &zubwifi_commonresult_callback, 0); });
            } else if (isStateCode(code)) {
                report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiCameraMode(this, -1); });
            }
            break;
        case 12:
            if (busy) {
                const int type = backupType_;
                const uint64_t value = backupValue_;
                retryLater(kRetryDelay, [type, value] {
                    return QWF_SetCameraParam(type, value, &zubwifi_commonresult_callback, 0);
                });
            } else if (isStateCode(code)) {
                report([&](WiFiInterfaceDelegate& dl) {
                    dl.myWiFiResultWiFiCameraParam(this, nullptr);
                });
            }
            break;
        case 13:
            if (busy) {
                retryLater(kRetryDelay,
                           [] { return QWF_StillCapture(&zubwifi_commonresult_callback, 0); });
            } else {
                const bool ok = code == WIFI_RESULT_SUCCESS;
                report([&](WiFiInterfaceDelegate& dl) {
                    dl.myWiFiResultWiFiStillCaptureError(this, ok, ok ? 0 : code);
                });
            }
            break;
        case 14:
            if (busy) {
                retryLater(kRetryDelay,
                           [] { return QWF_StartRec(&zubwifi_commonresult_callback, 0); });
            } else {
                const bool ok = code == WIFI_RESULT_SUCCESS;
                report([&](WiFiInterfaceDelegate& dl) {
                    dl.myWiFiResultWiFiStartRecError(this, ok, ok ? 0 : code);
                });
            }
            break;
        case 15:
            if (busy) {
                retryLater(kRetryDelay,
                           [] { return QWF_StopRec(&zubwifi_commonresult_callback, 0); });
            } else if (isStateCode(code)) {
                report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiStopRec(this, false); });
            }
            break;
        default:
            break;
    }
}

int64_t WiFiInterface::modeFromOpMode(uint32_t opMode) {
    switch (opMode) {
        case 16:
            return 0;
        case 8:
            return 1;
        case 256:
            return 2;
        case 512:
            return 3;
        case 8192:
            return 4;
        case 16384:
            return 5;
        default:
            return -1;
    }
}

void WiFiInterface::notificationStatus(const Dictionary& d) {
    const int32_t code = codeOf(d);
    const int64_t process = device_.process();
    if ((process != 5 && process != 9) || code < 0 || code > 10) {
        return;
    }
    _CameraStatus_t status{};
    const bool hasStatus = recordOf(d, kWiFiKeyStatus, status);
    if (code == WIFI_RESULT_SUCCESS) {
        if (process == 5) {
            report([&](WiFiInterfaceDelegate& dl) {
                dl.myWiFiResultWiFiStatus(this, hasStatus ? &status : nullptr);
            });
        } else {
            const int64_t mode = hasStatus ? modeFromOpMode(status.opMode) : -1;
            report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiCameraMode(this, mode); });
        }
    } else if (isStateCode(code)) {
        stateCall(code, 0);
        if (process == 5) {
            report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiStatus(this, nullptr); });
        } else {
            report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiCameraMode(this, -1); });
        }
    } else if (isBusyCode(code)) {
        retryLater(kRetryDelay,
                   [] { return QWF_GetCameraStatus(&zubwifi_getcamerastatus_callback, 0); });
    }
}

void WiFiInterface::notificationGetParam(const Dictionary& d) {
    const int32_t code = codeOf(d);
    const Value::Array* values = d.get(kWiFiKeyValues).array();
    if (code == WIFI_RESULT_SUCCESS && values != nullptr && values->size() >= 11) {
        uint32_t* fields[] = {
            &params_.stillMode,     &params_.stillSize,    &params_.stillWhiteBalance,
            &params_.movieMode,     &params_.movieSize,    &params_.movieWhiteBalance,
            &params_.movieTimelaps, &params_.movieLoopRec, &params_.movieMotionDetect,
            &params_.viewMode,      &params_.EVComp};
        for (size_t i = 0; i < 11; ++i) {
            *fields[i] = static_cast<uint32_t>((*values)[i].toInt(0));
        }
        report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiCameraParam(this, &params_); });
    } else if (code == WIFI_RESULT_SUCCESS || code == WIFI_RESULT_NOT_SUPPORTED || code == -1) {
        report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiCameraParam(this, nullptr); });
    } else if (isStateCode(code)) {
        stateCall(code, 0);
    } else if (isBusyCode(code)) {
        retryLater(kRetryDelay,
                   [] { return QWF_GetCameraParams(&zubwifi_getcamparam_callback, 0); });
    }
}

void WiFiInterface::notificationProfile(const Dictionary& d) {
    const int32_t code = codeOf(d);
    if (code == WIFI_RESULT_SUCCESS) {
        _PrivateProfile_t profile{};
        const bool has = recordOf(d, kWiFiKeyProfile, profile);
        report([&](WiFiInterfaceDelegate& dl) {
            dl.myWiFiResultWiFiProfile(this, has ? &profile : nullptr);
        });
        // The network password is a secret: wiped from this copy once it has been handed on.
        std::memset(profile.password, 0, sizeof(profile.password));
    } else if (isStateCode(code)) {
        stateCall(code, 0);
        report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiProfile(this, nullptr); });
    } else if (isBusyCode(code)) {
        retryLater(kRetryDelay,
                   [] { return QWF_GetProfile(&zubwifi_getprivateprofile_callback, 0); });
    }
}

float WiFiInterface::versionNumber(const std::string& text) {
    size_t i = 0;
    float value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<float>(text[i] - '0');
        digits = true;
        ++i;
    }
    if (!digits) {
        return 0;
    }
    if (i < text.size() && text[i] == '.') {
        std::string fraction = "0.";
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            fraction.push_back(text[i]);
        }
        if (fraction.size() > 2) {
            value += std::strtof(fraction.c_str(), nullptr);
        }
    }
    return value;
}

void WiFiInterface::notificationDSCVersion(const Dictionary& d) {
    const int32_t code = codeOf(d);
    if (code == WIFI_RESULT_SUCCESS) {
        const std::string* text = d.get(kWiFiKeyVersion).string();
        dscVersion_ = text != nullptr ? versionNumber(*text) : 0;
        report([&](WiFiInterfaceDelegate& dl) {
            dl.myWiFiResultWiFiDSCVersion(this, text != nullptr ? text->c_str() : nullptr);
        });
    } else if (isStateCode(code)) {
        stateCall(code, 0);
        report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiDSCVersion(this, nullptr); });
    } else if (isBusyCode(code)) {
        retryLater(kRetryDelay,
                   [] { return QWF_GetFWVersion(&zubwifi_getdscversion_callback, 0); });
    }
}

void WiFiInterface::notificationNotify(const Dictionary& d) {
    const int32_t code = codeOf(d);
    const int32_t notify = static_cast<int32_t>(d.get(kWiFiKeyNotify).toInt(-1));
    _CameraStatus_t status{};
    if (recordOf(d, kWiFiKeyStatus, status)) {
        report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiStatus(this, &status); });
        if (status.totalRec < 0) {
            if (device_.isRec()) {
                report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiStopRec(this, true); });
            }
            device_.setRecording(false);
        } else {
            if (!device_.isRec()) {
                report([&](WiFiInterfaceDelegate& dl) {
                    dl.myWiFiResultWiFiStartRecError(this, true, 0);
                });
            }
            device_.setRecording(true);
        }
    }
    if (notify == QWF_NOTIFY_CONNECT_FAILED || notify == QWF_NOTIFY_HEARTBEAT_LOST ||
        notify == QWF_NOTIFY_CAMERA_LEAVING) {
        ++connectWaitGeneration_;  // the search below starts over
    }
    if (!isStateCode(code) && !userDisconnected_) {
        if (notify == QWF_NOTIFY_CONNECT_FAILED || notify == QWF_NOTIFY_CAMERA_LEAVING) {
            heartbeatStop();
            report([&](WiFiInterfaceDelegate& dl) {
                dl.myWiFiResultWiFiConnectCamera(this, false, 0);
            });
            searchDevice();
        } else if (notify == QWF_NOTIFY_HEARTBEAT_LOST) {
            report([&](WiFiInterfaceDelegate& dl) {
                dl.myWiFiResultWiFiConnectCamera(this, false, 0);
            });
            searchDevice();
        }
    }
    stateCall(code, notify);
}

// ---------------------------------------------------------------------------------------------
// Live view

void WiFiInterface::WiFiStartLiveview() {
    async([this] {
        // A client still running would be lost with its handle: it goes first.
        stopLiveClient();
        std::shared_ptr<camera::AudioStream> old;
        {
            std::lock_guard<std::mutex> lock(liveMutex_);
            old = std::move(audioStream_);
            audioCount_ = 0;
            audioFlag_ = false;
        }
        if (old) {
            old->stopAudio();
        }
        setProcess(6);
        const int64_t product = device_.product();
        LiveViewContext* handle = nullptr;
        if (product == 0) {
            handle = LVC_Start(KT410, &lvc_callback, this, nullptr, nullptr);
        } else if (product == 1 || product == 2) {
            auto audio = std::make_shared<camera::AudioStream>();
            const platform::Status st = audio->init(product == 1 ? 420 : 430);
            if (!st.ok()) {
                platform::Log::format("WiFiInterface: live sound output: %s", st.message().c_str());
            }
            {
                std::lock_guard<std::mutex> lock(liveMutex_);
                audioStream_ = audio;
                liveProduct_ = product;
            }
            handle = LVC_Start(static_cast<int>(product), &lvc_callback, this, &lvc_callback_audio,
                               this);
        }
        device_.setLvc(handle);
        {
            std::lock_guard<std::mutex> lock(liveMutex_);
            liveRunning_ = handle != nullptr;
            liveProduct_ = product;
        }
        if (handle == nullptr) {
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiStartLiveview(this, false); });
        }
        _execSeqCmd();
    });
}

void WiFiInterface::WiFiStopLiveview() {
    async([this] {
        stopLiveClient();
        std::shared_ptr<camera::AudioStream> audio;
        {
            std::lock_guard<std::mutex> lock(liveMutex_);
            audio = std::move(audioStream_);
            audioCount_ = 0;
            audioFlag_ = false;
        }
        if (audio) {
            audio->stopAudio();
        }
        report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiStopLiveview(this, true); });
        _execSeqCmd();
    });
}

void WiFiInterface::notificationLiviView(const Dictionary& d) {
    bool pending = false;
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        pending = liveStartPending_;
        running = liveRunning_;
    }
    const Value::Bytes* buff = d.get(kWiFiKeyBuff).bytes();
    const uint8_t* bytes = buff != nullptr ? buff->data() : nullptr;
    const uint64_t size = buff != nullptr ? buff->size() : 0;
    if (pending) {
        report(
            [&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiStartLiveview(this, size > 0); });
        report([&](WiFiInterfaceDelegate& dl) {
            dl.myWiFiResultWiFiFrameLiveviewSize(this, bytes, size);
        });
    } else if (running) {
        report([&](WiFiInterfaceDelegate& dl) {
            dl.myWiFiResultWiFiFrameLiveviewSize(this, bytes, size);
        });
    }
}

void WiFiInterface::notificationAudio(const Dictionary& d) {
    std::shared_ptr<camera::AudioStream> audio;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(liveMutex_);
        if (!liveRunning_ || liveProduct_ == 0 || !audioStream_) {
            return;
        }
        audio = audioStream_;
        ++audioCount_;
        if (!audioFlag_ && audioCount_ > 10) {
            audioFlag_ = true;
            start = true;
        }
    }
    const Value::Bytes* buff = d.get(kWiFiKeyBuff).bytes();
    if (buff != nullptr && !buff->empty()) {
        audio->audioWritePacketsSize(buff->data(), buff->size());
    }
    if (start) {
        const platform::Status st = audio->startAudio();
        if (!st.ok()) {
            platform::Log::format("WiFiInterface: live sound did not start: %s",
                                  st.message().c_str());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// HTTP requests

void WiFiInterface::WiFiGetFiles() {
    async([this] { getFiles(); });
}

void WiFiInterface::getFiles() {
    const int64_t product = device_.product();
    std::vector<Dictionary> list;
    if (auto url = WiFiCameraURLs::fileList(product, key(), true)) {
        if (auto manager = QFFileManager::fileManagerWithURLDevice(
                *url, product == 0 || product == 1 ? product : 2)) {
            if (auto files = manager->fileInfoList()) {
                list = std::move(*files);
            }
        }
    }
    QFFileManager::sortByLastUpdate(list);
    reportPb([&](WiFiPlaybackDelegate& d) {
        d.myWiFiResultWiFiFiles(this, list.empty() ? nullptr : &list);
    });
}

void WiFiInterface::WiFiGetLastFile() {
    async([this] {
        const int64_t product = device_.product();
        if (product == 0 || product == 1) {
            return;
        }
        std::vector<Dictionary> list;
        if (auto url = WiFiCameraURLs::lastFile()) {
            if (auto manager = QFFileManager::fileManagerWithURLDevice(*url, 2)) {
                if (auto files = manager->fileInfoList()) {
                    list = std::move(*files);
                }
            }
        }
        QFFileManager::sortByLastUpdate(list);
        report([&](WiFiInterfaceDelegate& d) {
            d.myWiFiResultWiFiLastFile(this, list.empty() ? nullptr : &list.front());
        });
    });
}

void WiFiInterface::WiFiCancelThumbnail(bool cancel) {
    thumbnailCancel_ = cancel;
}

void WiFiInterface::WiFiGetThumbnailSizeUserInfo(Dictionary info, QFSize size,
                                                 Dictionary userInfo) {
    async([this, info = std::move(info), size, userInfo = std::move(userInfo)] {
        _getFileThumbnailSizeUserInfo(info, size, userInfo);
    });
}

void WiFiInterface::_getFileThumbnailSizeUserInfo(const Dictionary& info, QFSize size,
                                                  const Dictionary& userInfo) {
    if (thumbnailCancel_) {
        return;
    }
    heartbeatStop();
    setProcess(17);
    const int64_t product = device_.product();
    platform::PixelBufferRef image;
    if (auto url = WiFiCameraURLs::fileList(product, key(), false)) {
        if (auto manager = QFFileManager::fileManagerWithURLDevice(
                *url, product == 0 || product == 1 ? product : 2)) {
            image = manager->thumbnailForFileInfoSize(info, size);
        }
    }
    reportPb([&](WiFiPlaybackDelegate& d) {
        d.myWiFiResultWiFiThumbnailUserInfo(this, image, userInfo);
    });
    heartbeatStart();
}

void WiFiInterface::WiFiGetScreennail(Dictionary info) {
    async([this, info = std::move(info)] { _getFileScreennail(info); });
}

void WiFiInterface::sendSeekCommand(const std::string& accessPath) {
    QFHTTPClient::Options options;
    options.idleTimeout = WiFiLinkSettings::scaled(kHttpIdleTimeout);
    options.maxBodyBytes = kMaxDocumentBytes;
    for (const char* command : {"getinfo", "seek&frame=0"}) {
        if (auto url = WiFiCameraURLs::playback(accessPath, command)) {
            (void)QFHTTPClient::fetch(*url, options);
        }
    }
}

void WiFiInterface::sendStopCommand(const std::string& accessPath, int times) {
    QFHTTPClient::Options options;
    options.idleTimeout = WiFiLinkSettings::scaled(kHttpIdleTimeout);
    options.maxBodyBytes = kMaxDocumentBytes;
    sleepScaled(kStopCommandLead);
    for (int i = 0; i < times; ++i) {
        if (auto url = WiFiCameraURLs::playback(accessPath, "stop")) {
            (void)QFHTTPClient::fetch(*url, options);
        }
    }
    sleepScaled(kRetryDelay);
}

bool WiFiInterface::isCompleteJpeg(const uint8_t* bytes, size_t size) {
    return bytes != nullptr && size >= 4 && size <= 10'000'000 && bytes[0] == 0xFF &&
           bytes[1] == 0xD8 && bytes[size - 2] == 0xFF && bytes[size - 1] == 0xD9;
}

void WiFiInterface::_getFileScreennail(const Dictionary& info) {
    heartbeatStop();
    setProcess(17);
    const int64_t product = device_.product();
    const std::string path = info.get(QFFileInfoPathKey).toString();
    const std::string access = info.get(QFFileInfoAcsPathKey).toString();
    if (lowercaseExtension(path) != "jpg" && product == 1) {
        sendSeekCommand(access);
        const int gaveUp = LVC_OneShot(KT420, &playback_callback, this, 30);
        sendStopCommand(access, gaveUp != 0 ? 2 : 1);
        heartbeatStart();
        return;
    }
    std::optional<QFURL> url;
    if (product == 0) {
        url = MakeSCNURLPathIndex(info.get(QFFileInfoScnPathKey).toString(), 0);
    } else {
        url = MakeSCNURLPathIndex(access, static_cast<long>(info.get(QFFileInfoIndexKey).toInt(0)));
    }
    if (!url) {
        report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiScreennail(this, nullptr); });
        heartbeatStart();
        return;
    }
    std::weak_ptr<WiFiInterface> weak = weak_from_this();
    QFFileDownloader::sharedDownloader().downloadContentWithURLProgressCompletion(
        *url, {},
        [this](QFDownloadResult, std::shared_ptr<const std::vector<uint8_t>> data) {
            platform::PixelBufferRef image;
            if (data) {
                image = imageFromJpeg(data->data(), data->size());
            }
            report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiScreennail(this, image); });
            heartbeatStart();
        },
        [weak](QFFileDownloader::Task task) {
            if (auto self = weak.lock()) {
                self->async(std::move(task));
            }
        });
}

void WiFiInterface::notificationPlayBack(const Dictionary& d) {
    if (device_.process() != 17) {
        return;
    }
    const Value::Bytes* buff = d.get(kWiFiKeyBuff).bytes();
    platform::PixelBufferRef image;
    if (buff != nullptr && isCompleteJpeg(buff->data(), buff->size())) {
        image = imageFromJpeg(buff->data(), buff->size());
    }
    report([&](WiFiInterfaceDelegate& dl) { dl.myWiFiResultWiFiScreennail(this, image); });
}

uint64_t WiFiInterface::WiFiGetFileSourceInfo(std::string localPath, Dictionary info) {
    const uint64_t transfer = nextFileTransfer_++;
    async([this, transfer, localPath = std::move(localPath), info = std::move(info)] {
        _getFileBodyFileInfo(transfer, localPath, info);
    });
    return transfer;
}

void WiFiInterface::_getFileBodyFileInfo(uint64_t transfer, const std::string& localPath,
                                         const Dictionary& info) {
    heartbeatStop();
    setProcess(17);
    const int64_t product = device_.product();
    const uint64_t listed =
        static_cast<uint64_t>(std::max<int64_t>(0, info.get(QFFileInfoSizeKey).toInt(0)));
    auto url = MakeFileURLPath(info.get(QFFileInfoAcsPathKey).toString());
    if (!url) {
        report([&](WiFiInterfaceDelegate& d) {
            d.myWiFiResultWiFiFile(this, transfer, WiFiFileOutcome::Failed);
        });
        heartbeatStart();
        return;
    }
    fileTransfer_ = transfer;
    const auto existing = info.get(WiFiKeepExistingFileKey).toBool()
                              ? platform::AtomicFileWriter::Existing::Keep
                              : platform::AtomicFileWriter::Existing::Replace;
    std::weak_ptr<WiFiInterface> weak = weak_from_this();
    QFFileDownloader::sharedDownloader().downloadContentWithURLSaveToPathProgressCompletion(
        *url, localPath,
        [this, transfer, product, listed](uint64_t received, int64_t total) {
            const uint64_t expected = product == 0 || product == 2
                                          ? static_cast<uint64_t>(std::max<int64_t>(0, total))
                                          : listed;
            report([&](WiFiInterfaceDelegate& d) {
                d.myWiFiResultWiFiFileNotifyTotal(this, transfer, received, expected);
            });
        },
        [this, transfer](QFDownloadResult result) {
            if (fileTransfer_ == transfer) {
                fileTransfer_ = 0;
            }
            const WiFiFileOutcome outcome =
                result == QFDownloadResult::Success     ? WiFiFileOutcome::Completed
                : result == QFDownloadResult::Cancelled ? WiFiFileOutcome::Cancelled
                                                        : WiFiFileOutcome::Failed;
            report(
                [&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiFile(this, transfer, outcome); });
            heartbeatStart();
        },
        [weak](QFFileDownloader::Task task) {
            if (auto self = weak.lock()) {
                self->async(std::move(task));
            }
        },
        existing);
}

void WiFiInterface::WiFiGetFileCancel() {
    async([this] {
        // Only a file download is cancelled; the downloader's result then reports it.
        if (fileTransfer_ != 0) {
            QFFileDownloader::sharedDownloader().cancel();
        }
    });
}

void WiFiInterface::WifiGetLensCalib() {
    async([this] { _getLensCalibration(); });
}

void WiFiInterface::_getLensCalibration() {
    if (device_.product() != 2) {
        return;
    }
    calib_.Yaw.deno = 0;
    auto url = WiFiCameraURLs::lensCalibration();
    if (!url) {
        return;
    }
    QFHTTPClient::Options options;
    options.idleTimeout = WiFiLinkSettings::scaled(kHttpIdleTimeout);
    options.maxBodyBytes = kMaxDocumentBytes;
    std::string error;
    auto body = QFHTTPClient::fetch(*url, options, &error);
    if (!body) {
        platform::Log::format("WiFiInterface: lens calibration not read: %s", error.c_str());
        return;
    }
    if (!WiFiLensCalibration::parse(body->data(), body->size(), calib_, &error)) {
        platform::Log::format("WiFiInterface: lens calibration rejected: %s", error.c_str());
        return;
    }
    report([&](WiFiInterfaceDelegate& d) { d.myWiFiResultWiFiLensCalib(this, calib_); });
}

// ---------------------------------------------------------------------------------------------
// Command sequences

void WiFiInterface::WifiAddSequenceCommandParam1Param2SuffixWait(int64_t commandID, int64_t param1,
                                                                 int64_t param2,
                                                                 double suffixWait) {
    std::lock_guard<std::mutex> lock(seqMutex_);
    sequenceCmd_.emplace_back(commandID, param1, param2, suffixWait);
}

void WiFiInterface::WifiStartSequenceCommand() {
    async([this] { _execSeqCmd(); });
}

void WiFiInterface::_execSeqCmd() {
    {
        std::lock_guard<std::mutex> lock(seqMutex_);
        if (sequenceCmd_.empty()) {
            pendingWait_ = 0;
            return;
        }
    }
    if (pendingWait_ > 0 && pendingWait_ < 3600) {
        std::this_thread::sleep_for(std::chrono::duration<double>(pendingWait_));
    }
    std::optional<WifiSeqCmd> cmd;
    {
        std::lock_guard<std::mutex> lock(seqMutex_);
        if (sequenceCmd_.empty()) {
            pendingWait_ = 0;
            return;
        }
        cmd = sequenceCmd_.front();
        sequenceCmd_.pop_front();
    }
    switch (cmd->commandID()) {
        case WifiSeqCmdStartLiveview:
            WiFiStartLiveview();
            break;
        case WifiSeqCmdStopLiveview:
            WiFiStopLiveview();
            break;
        case WifiSeqCmdSetCameraMode:
            WiFiSetCameraMode(cmd->param1());
            break;
        case WifiSeqCmdSetCameraParam:
            WiFiSetCameraParamValule(static_cast<int32_t>(cmd->param1()),
                                     static_cast<uint64_t>(cmd->param2()));
            break;
        case WifiSeqCmdStillCapture:
            WiFiStillCapture();
            break;
        case WifiSeqCmdStartRec:
            WiFiStartRec();
            break;
        case WifiSeqCmdStopRec:
            WiFiStopRec();
            break;
        case WifiSeqCmdGetFiles:
            WiFiGetFiles();
            break;
        default:
            break;
    }
    pendingWait_ = cmd->suffixWait();
}
