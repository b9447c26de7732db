#pragma once
// What every part of the camera link's facade shares: the facade named in each delegate call,
// the two delegates, the serial queue "nebiq.wifi.queue" with its stop flag, the one camera
// (WiFiDevice) and the request code posted last, and the way a request reaches the flat camera
// interface (one call, a second attempt 0.5 s after a refusal, a later retry of a busy answer).
// Thread rule: the delegates, the stop flag and the in-call flag may be used from any thread;
// the device, setProcess and every QWF_ call only on the queue.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "camera/interface/WiFiDevice.h"
#include "camera/interface/WiFiInterfaceDelegate.h"
#include "camera/interface/WiFiPlaybackDelegate.h"
#include "platform/DispatchQueue.h"
#include "platform/Value.h"

class WiFiInterface;

class WiFiLinkContext {
public:
    // The pause before a second attempt and before the retry of a busy answer.
    static constexpr std::chrono::milliseconds kRetryDelay{500};

    explicit WiFiLinkContext(WiFiInterface& owner) : owner_(owner) {}
    WiFiLinkContext(const WiFiLinkContext&) = delete;
    WiFiLinkContext& operator=(const WiFiLinkContext&) = delete;

    // The facade: named in every delegate call, and re-entered by the parts that post its
    // public operations (a sequence's commands, the status asked for after a connect).
    WiFiInterface& owner() const { return owner_; }

    std::shared_ptr<WiFiInterfaceDelegate> delegate() const;
    void setDelegate(std::weak_ptr<WiFiInterfaceDelegate> delegate);
    std::shared_ptr<WiFiPlaybackDelegate> delegatePb() const;
    void setDelegatePb(std::weak_ptr<WiFiPlaybackDelegate> delegate);
    // f(delegate, facade), only while the delegate exists; no lock is held during the call.
    template <class F>
    void report(F&& f) {
        if (auto d = delegate()) {
            f(*d, &owner_);
        }
    }
    template <class F>
    void reportPb(F&& f) {
        if (auto d = delegatePb()) {
            f(*d, &owner_);
        }
    }
    void stateCall(int32_t code, int32_t notify);

    platform::DispatchQueue& queue() { return queue_; }
    bool stopping() const { return stopping_; }
    void stop() { stopping_ = true; }
    // Runs the task on the queue unless the facade is stopping by then.
    void async(std::function<void()> task);
    // The same after a delay (already scaled).
    void after(std::chrono::milliseconds delay, std::function<void()> task);

    // ---- queue only ----
    WiFiDevice& device() { return device_; }
    const WiFiDevice& device() const { return device_; }
    // Records the request code by which the next answers are judged.
    void setProcess(int64_t process);
    // Told of every request code as it is set (the live view keeps its own copy of "a start is
    // pending" for its thread). Set once, before the first request.
    void setProcessListener(std::function<void(int64_t)> listener);
    // The camera key of the connected camera, "" for none.
    std::string key() const;
    void heartbeatStop();
    void heartbeatStart();

    // A QWF_ call, marked so that a refusal delivered inside it is left to the caller.
    int callQWF(const std::function<int()>& call);
    // Posts a request: a second attempt 0.5 s after a refusal, and while the session answers
    // that it is not idle (a request of its own still waits for its answer, which comes or times
    // out), further attempts 0.5 s apart until it takes it; answers the last result.
    int postRequest(int64_t process, const std::function<int()>& call,
                    const std::function<void()>& beforeSecond = {});
    // The one retry of a busy or refused answer: one call, 0.5 s later, on the queue.
    void retryLater(std::function<int()> call);
    // A QWF_ call of ours runs on the queue now.
    bool inCallOnQueue() const { return inCall_ && queue_.isCurrent(); }
    // The answer code delivered inside the QWF_ call that runs now (its refusal).
    void noteInCallAnswer(int32_t code) { inCallAnswer_ = code; }

    static void sleepScaled(std::chrono::milliseconds documented);

    // ---- reading the answers' dictionaries ----
    static bool isStateCode(int64_t code);
    static bool isBusyCode(int64_t code);
    static int32_t codeOf(const platform::Dictionary& d);
    // A record carried as bytes of exactly its size.
    template <class T>
    static bool recordOf(const platform::Dictionary& d, const char* key, T& out) {
        const platform::Value::Bytes* b = d.get(key).bytes();
        if (b == nullptr || b->size() != sizeof(T)) {
            return false;
        }
        std::memcpy(&out, b->data(), sizeof(T));
        return true;
    }

private:
    WiFiInterface& owner_;

    mutable std::mutex delegateMutex_;  // guards the two delegates
    std::weak_ptr<WiFiInterfaceDelegate> delegate_;
    std::weak_ptr<WiFiPlaybackDelegate> delegatePb_;

    // ---- queue only ----
    WiFiDevice device_;
    std::function<void(int64_t)> processListener_;

    // ---- shared ----
    std::atomic<bool> inCall_{false};       // a QWF_ call runs on the queue
    std::atomic<int32_t> inCallAnswer_{0};  // the code answered inside the last call, 0 none
    std::atomic<bool> stopping_{false};

    platform::DispatchQueue queue_{"nebiq.wifi.queue"};  // last: started after the rest exists
};
