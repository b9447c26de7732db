/*
 * Holds what the parts of the facade share and carries their requests to the QWF calls. Tasks
 * enter through async or after and run on one serial queue, where setProcess records the request
 * code and callQWF makes the call. postRequest builds on both and repeats refused attempts while
 * it occupies the queue; retryLater posts a single new call instead. Delegates are held weakly and
 * fetched under a mutex for each report.
 */
#include "camera/interface/WiFiLinkContext.h"

#include <thread>

#include "camera/interface/WiFiLinkSettings.h"
#include "camera/interface/WiFiNotifications.h"
#include "camera/protocol/QWF.h"
#include "platform/Log.h"

std::shared_ptr<WiFiInterfaceDelegate> WiFiLinkContext::delegate() const {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    // The strong reference keeps the delegate alive while the caller uses it, after the lock is
    // gone. It is null once the delegate's owner has released it.
    return delegate_.lock();
}

void WiFiLinkContext::setDelegate(std::weak_ptr<WiFiInterfaceDelegate> delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<WiFiPlaybackDelegate> WiFiLinkContext::delegatePb() const {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return delegatePb_.lock();
}

void WiFiLinkContext::setDelegatePb(std::weak_ptr<WiFiPlaybackDelegate> delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    delegatePb_ = std::move(delegate);
}

void WiFiLinkContext::stateCall(int32_t code, int32_t notify) {
    report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
        d.myWiFiNotificationWiFiStateNotify(w, code, notify);
    });
}

void WiFiLinkContext::async(std::function<void()> task) {
    queue_.async([this, task = std::move(task)] {
        // Tested when the task runs, not when it is posted, so tasks already waiting when stop()
        // is called are skipped too.
        if (!stopping_) {
            task();
        }
    });
}

void WiFiLinkContext::after(std::chrono::milliseconds delay, std::function<void()> task) {
    queue_.after(delay, [this, task = std::move(task)] {
        if (!stopping_) {
            task();
        }
    });
}

void WiFiLinkContext::setProcess(int64_t process) {
    device_.setProcess(process);
    // Runs synchronously, so in postRequest the listener knows the new code before the request
    // goes out.
    if (processListener_) {
        processListener_(process);
    }
}

void WiFiLinkContext::setProcessListener(std::function<void(int64_t)> listener) {
    processListener_ = std::move(listener);
}

std::string WiFiLinkContext::key() const {
    return device_.dscKey().value_or("");
}

void WiFiLinkContext::heartbeatStop() {
    QWF_StopHBTimer();
}

void WiFiLinkContext::heartbeatStart() {
    QWF_StartHBTimer();
}

int WiFiLinkContext::callQWF(const std::function<int()>& call) {
    // Cleared before each call, so that a refusal noted during an earlier call is not taken for
    // this one's when postRequest reads it.
    inCallAnswer_ = 0;
    inCall_ = true;
    const int rc = call();
    inCall_ = false;
    return rc;
}

int WiFiLinkContext::postRequest(int64_t process, const std::function<int()>& call,
                                 const std::function<void()>& beforeSecond) {
    setProcess(process);
    int rc = callQWF(call);
    // Any refusal earns this second attempt; the loop further down goes on only for
    // WIFI_RESULT_NOT_IDLE. At a time scale of 1.0, with a session that stays busy and calls that
    // return at once, attempts start at about 0, 0.5, 1.0 and 1.5 s.
    if (rc != 0) {
        sleepScaled(kRetryDelay);
        if (beforeSecond) {
            beforeSecond();
        }
        rc = callQWF(call);
    }
    // A session still waiting for the answer to a request of its own is busy only until that
    // answer or its time-out: dropping the request then (a mode or setting of the live view
    // asked for just after a connect) would leave the camera as it was. Attempts stay in order
    // on this queue; a stopping facade or a lost session ends them.
    const auto refusedNotIdle = [this] { return inCallAnswer_.load() == WIFI_RESULT_NOT_IDLE; };
    if (rc != 0 && refusedNotIdle()) {
        platform::Log::format("camera link: request %lld waits for the session to be idle",
                              static_cast<long long>(process));
    }
    // The sleep occupies the serial queue, so later tasks cannot overtake this request. The stop
    // flag is read before each pause, so a stop during the pause still lets one more call go out.
    while (rc != 0 && refusedNotIdle() && !stopping()) {
        sleepScaled(kRetryDelay);
        setProcess(process);
        rc = callQWF(call);
    }
    return rc;
}

void WiFiLinkContext::retryLater(std::function<int()> call) {
    // The queue stays free during the delay, unlike in postRequest. The call's result is dropped,
    // and the request code is not recorded again.
    after(WiFiLinkSettings::scaled(kRetryDelay), [this, call = std::move(call)] { callQWF(call); });
}

void WiFiLinkContext::sleepScaled(std::chrono::milliseconds documented) {
    std::this_thread::sleep_for(WiFiLinkSettings::scaled(documented));
}

bool WiFiLinkContext::isStateCode(int64_t code) {
    return code == WIFI_RESULT_FAIL || code == WIFI_RESULT_TIMEOUT;
}

bool WiFiLinkContext::isBusyCode(int64_t code) {
    return code == WIFI_RESULT_BUSY || code == WIFI_RESULT_NOT_IDLE;
}

int32_t WiFiLinkContext::codeOf(const platform::Dictionary& d) {
    return static_cast<int32_t>(d.get(kWiFiKeyError).toInt(-1));
}
