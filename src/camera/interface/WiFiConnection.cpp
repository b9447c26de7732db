/*
 * Finds the camera, opens and closes the session with it, and starts over when the link is lost.
 * The usual path is search, client found, link, connect answer, then a first status request and
 * the heartbeat. Failures lead back to a new search, or for a busy camera to a limited number of
 * connect retries. Delayed steps carry a generation number and do nothing once the counter has
 * moved on. The user's disconnect sets a flag that blocks search and link until a public connect,
 * search or link call clears it.
 */
#include "camera/interface/WiFiConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "camera/files/QFFileDownloader.h"
#include "camera/interface/WiFiCallbacks.h"
#include "camera/interface/WiFiDevice.h"
#include "camera/interface/WiFiInterface.h"
#include "camera/interface/WiFiLinkContext.h"
#include "camera/interface/WiFiLinkSettings.h"
#include "camera/interface/WiFiLiveView.h"
#include "camera/interface/WiFiNotifications.h"
#include "camera/interface/WiFiSequenceRunner.h"
#include "camera/protocol/QWF.h"
#include "platform/Log.h"

using namespace std::chrono_literals;
using platform::Dictionary;
using platform::Value;

namespace {

constexpr auto kDualConnectDelay = 3000ms;
constexpr auto kSearchTimer = 1000ms;

int requestDisconnect() {
    return QWF_Disconnect(&zubwifi_commonresult_callback, 0);
}

}  // namespace

WiFiConnection::WiFiConnection(WiFiLinkContext& context, WiFiLiveView& liveView,
                               WiFiSequenceRunner& sequences)
    : context_(context), liveView_(liveView), sequences_(sequences) {}

void WiFiConnection::reportConnected(bool linked, int64_t camera) {
    context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
        d.myWiFiResultWiFiConnectCamera(w, linked, camera);
    });
}

// Replaces the session: waiting sequence steps are dropped and the old session ends before the new
// one registers its notification callback. Clearing sessionUsed_ lets the next link use this
// session without building another.
void WiFiConnection::_wifiClientInitialize() {
    sequences_.clear();
    QWF_Terminate();
    QWF_Initialize(&zubwifi_notifi_callback, 0);
    context_.device().setInitFlag(true);
    sessionUsed_ = false;
}

// Live view goes down first, while the session still exists, and the pause before ending the
// session blocks the calling thread. resetDevice comes last, so the next connect starts from fresh
// device data.
void WiFiConnection::_wifiTerminate() {
    liveView_.shutDown();
    WiFiLinkContext::sleepScaled(WiFiLinkContext::kRetryDelay);
    sequences_.clear();
    QWF_Terminate();
    context_.device().resetDevice();
    sessionUsed_ = false;
}

int64_t WiFiConnection::convCameraType(int64_t product) {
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

std::optional<int64_t> WiFiConnection::productFromName(const uint8_t* field, size_t size) {
    if (field == nullptr) {
        return std::nullopt;
    }
    // The field need not be null-terminated. At most 15 characters are read, which is exactly the
    // length of the longest names below; a longer name is compared by its first 15. An unknown
    // name gives nullopt rather than a default product.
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

void WiFiConnection::WiFiConnect() {
    context_.async([this] {
        userDisconnected_ = false;
        connectDevice();
    });
}

void WiFiConnection::connectDevice() {
    if (userDisconnected_) {
        return;
    }
    if (!context_.device().isInit()) {
        _wifiClientInitialize();
    }
    searchDevice();
}

void WiFiConnection::WiFiSearchDevice() {
    context_.async([this] {
        userDisconnected_ = false;
        searchDevice();
    });
}

void WiFiConnection::searchDevice() {
    // After the user's disconnect only the user's next connect looks for the camera again.
    if (userDisconnected_) {
        return;
    }
    // Copied to a local because the member is flipped right after the post, while the captured
    // value must stay the same if the call is repeated.
    const int target = discoveryTarget_;
    const int rc = context_.postRequest(
        0, [target] { return QWF_SearchClient(&zubwifi_clientfound_callback, 0, target); },
        [this] { _wifiClientInitialize(); });
    // Flips the lowest bit, so successive searches alternate between two targets whether or not
    // this one could be posted.
    discoveryTarget_ ^= 1;
    if (rc != 0) {
        reportNotConnected();
    }
}

void WiFiConnection::startSearchTimer() {
    // Starting the timer again, or the user's disconnect, raises the counter and turns an earlier
    // timer into a no-op. Without this, overlapping timers would each launch a search.
    const uint64_t generation = ++searchTimerGeneration_;
    context_.after(WiFiLinkSettings::scaled(kSearchTimer), [this, generation] {
        if (generation == searchTimerGeneration_) {
            connectDevice();
        }
    });
}

void WiFiConnection::WiFiLink() {
    context_.async([this] {
        userDisconnected_ = false;
        link();
    });
}

void WiFiConnection::link() {
    if (userDisconnected_) {
        return;
    }
    WiFiDevice& device = context_.device();
    // A session connects once in its life: every new connection gets a fresh one.
    if (sessionUsed_ || !device.isInit()) {
        _wifiClientInitialize();
    }
    const uint16_t port = device.port();
    const std::string address = device.pIP();
    // The lambda owns its copy of the address, so the pointer it passes stays valid during the
    // call. The final 1 is the user value that notificationConnect expects back before it marks
    // the device as linked.
    auto connect = [port, address] {
        return QWF_Connect(port, address.c_str(), &zubwifi_connect_commonresult_callback, 1);
    };
    const int rc = context_.postRequest(1, connect, [this] { _wifiClientInitialize(); });
    // Set after the post, because the re-initialisation handed to postRequest clears this flag.
    sessionUsed_ = true;
    if (rc != 0) {
        reportNotConnected();
        return;
    }
    awaitConnectAnswer();
}

// Guards against a connect that gets no answer. The wait is void once connectWaitGeneration_
// changes, which happens on a real answer, a retry, a lost link, a disconnect or a newer wait.
void WiFiConnection::awaitConnectAnswer() {
    const uint64_t generation = ++connectWaitGeneration_;
    context_.after(WiFiLinkSettings::connectAnswerWait(), [this, generation] {
        if (generation != connectWaitGeneration_) {
            return;
        }
        // A connect the session never answered has failed: tell the delegate and look again.
        platform::Log::line("WiFiInterface: the connect was not answered in time; searching again");
        ++connectWaitGeneration_;
        reportNotConnected();
        // The unanswered session is replaced before searching, so a connect still pending in it
        // cannot hold up the next attempt.
        _wifiClientInitialize();
        searchDevice();
    });
}

void WiFiConnection::retryConnect() {
    const bool dual = context_.device().product() == 2;
    const int limit =
        dual ? WiFiInterface::kDualLensConnectRetries : WiFiInterface::kSingleLensConnectRetries;
    // The count is compared before it is raised, so a limit of 3 allows three retries: busy
    // answers one to three see 0, 1 and 2, and the fourth sees 3 and gives up. A successful
    // connect sets the count back to 0.
    if (connectErrors_++ >= limit) {
        reportNotConnected();
        return;
    }
    // The retry has its own wait for an answer.
    ++connectWaitGeneration_;
    context_.after(
        WiFiLinkSettings::scaled(dual ? kDualConnectDelay : WiFiLinkContext::kRetryDelay),
        [this] { link(); });
}

void WiFiConnection::notificationClientFound(const Dictionary& d) {
    const Value::Bytes* ip = d.get(kWiFiKeyIP).bytes();
    // Without an address there is nothing to link to, so another attempt is scheduled through the
    // timer instead of searching again at once.
    if (ip == nullptr) {
        startSearchTimer();
        return;
    }
    WiFiDevice& device = context_.device();
    device.setPort(static_cast<uint16_t>(d.get(kWiFiKeyPort).toInt(0)));
    // Fifteen characters hold the longest dotted IPv4 address, such as 255.255.255.255.
    device.setIP(reinterpret_cast<const char*>(ip->data()), std::min<size_t>(ip->size(), 15));
    const Value::Bytes* name = d.get(kWiFiKeyProduct).bytes();
    if (name != nullptr) {
        // An unrecognised name leaves the product as it was, and linking goes ahead with that
        // earlier value.
        if (auto product = productFromName(name->data(), name->size())) {
            device.setProduct(*product);
        }
    }
    link();
}

bool WiFiConnection::readKey() {
    char raw[17] = {};
    if (QWF_GetDscKey(raw) != 0) {
        return false;
    }
    // The last byte is forced to zero, so the encoder gets a terminated string even if the call
    // filled the whole buffer.
    raw[16] = '\0';
    char encoded[32] = {};
    WiFiDevice::makeBase64Base(raw, encoded);
    context_.device().setDscKey(std::string(encoded));
    return true;
}

void WiFiConnection::notificationConnect(const Dictionary& d) {
    const int32_t code = WiFiLinkContext::codeOf(d);
    const uint64_t user = static_cast<uint64_t>(d.get(kWiFiKeyParam).toInt(0));
    if (code == WIFI_RESULT_NOT_SUPPORTED || code == WIFI_RESULT_STILL_WAITING) {
        return;  // not an answer to act on: the real one follows
    }
    ++connectWaitGeneration_;
    if (userDisconnected_) {
        return;  // a late answer to a link the user has dropped
    }
    WiFiDevice& device = context_.device();
    // Cleared up front, so each failure path below leaves the device unlinked without doing it
    // itself.
    device.setLink(false);
    if (code == -1) {
        searchDevice();
    } else if (code == WIFI_RESULT_SUCCESS) {
        connectErrors_ = 0;
        device.setLink(user == 1);
        bool keyFailed = false;
        // Product 0 alone needs a key, because its file URLs carry it. A failed read takes the
        // link back before the result is reported, so the delegate sees one "not linked" instead
        // of a success followed by a loss.
        if (device.isLink() && device.product() == 0 && !readKey()) {
            keyFailed = true;
            device.setLink(false);
        }
        const bool linked = device.isLink();
        reportConnected(linked, convCameraType(device.product()));
        if (keyFailed) {
            // Without the key the camera serves nothing: drop this session and look again.
            platform::Log::line("WiFiInterface: the camera key could not be read; searching again");
            _wifiClientInitialize();
            searchDevice();
            return;
        }
        if (linked) {
            context_.owner().WiFiGetCameraStatus();
        }
        context_.heartbeatStart();
    } else if (WiFiLinkContext::isStateCode(code)) {
        // A state failure is reported but starts no new search, unlike the -1 answer above.
        context_.stateCall(code, 0);
        reportNotConnected();
    } else if (WiFiLinkContext::isBusyCode(code)) {
        retryConnect();
    } else {
        reportNotConnected();
    }
}

void WiFiConnection::WiFiDisconnect() {
    context_.async([this] {
        // From here nothing reconnects: no search, no connect retry, no waiting connect.
        userDisconnected_ = true;
        ++searchTimerGeneration_;
        ++connectWaitGeneration_;
        liveView_.stopLiveClient();
        const int rc = context_.postRequest(2, requestDisconnect);
        // If the request could not be posted, no answer will arrive to finish the job, so the
        // session is ended and the disconnect reported here. Otherwise disconnectAnswered does
        // both.
        if (rc != 0) {
            _wifiTerminate();
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiDisconnect(w, true);
            });
        }
    });
}

void WiFiConnection::disconnectAnswered(bool busy) {
    if (busy) {
        context_.retryLater(requestDisconnect);
        return;
    }
    // Whatever the camera said, the user's disconnect is done.
    context_.report(
        [&](WiFiInterfaceDelegate& d, WiFiInterface* w) { d.myWiFiResultWiFiDisconnect(w, true); });
    // Finished on the queue, never on the session's own thread.
    context_.after(WiFiLinkSettings::scaled(WiFiLinkContext::kRetryDelay),
                   [this] { _wifiTerminate(); });
}

void WiFiConnection::notificationNotify(const Dictionary& d) {
    const int32_t code = WiFiLinkContext::codeOf(d);
    const int32_t notify = static_cast<int32_t>(d.get(kWiFiKeyNotify).toInt(-1));
    WiFiDevice& device = context_.device();
    _CameraStatus_t status{};
    if (WiFiLinkContext::recordOf(d, kWiFiKeyStatus, status)) {
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            dl.myWiFiResultWiFiStatus(w, &status);
        });
        // A negative totalRec means the camera is not recording. The delegate is told just when
        // this differs from the stored flag: going from 12 to -1 reports one stop, and further
        // negative values report nothing. The flag must therefore be updated after the comparison.
        if (status.totalRec < 0) {
            if (device.isRec()) {
                context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                    dl.myWiFiResultWiFiStopRec(w, true);
                });
            }
            device.setRecording(false);
        } else {
            if (!device.isRec()) {
                context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                    dl.myWiFiResultWiFiStartRecError(w, true, 0);
                });
            }
            device.setRecording(true);
        }
    }
    const bool lost = notify == QWF_NOTIFY_CONNECT_FAILED || notify == QWF_NOTIFY_HEARTBEAT_LOST ||
                      notify == QWF_NOTIFY_CAMERA_LEAVING;
    if (lost) {
        ++connectWaitGeneration_;  // the search below starts over
    }
    // State codes are left to the stateCall below, and after the user's disconnect a lost camera
    // is expected, so neither case starts a search.
    if (lost && !WiFiLinkContext::isStateCode(code) && !userDisconnected_) {
        if (notify != QWF_NOTIFY_HEARTBEAT_LOST) {
            context_.heartbeatStop();
        }
        // A transfer from a camera that went away would only end at its idle time-out.
        QFFileDownloader::sharedDownloader().failForLostCamera();
        reportNotConnected();
        searchDevice();
    }
    // Runs last and for each notification, lost link or not, so the delegate hears of the lost
    // connection before the state is passed on.
    context_.stateCall(code, notify);
}
