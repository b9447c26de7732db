#pragma once
// One live-view stream (video or audio) of one camera: a receiver thread that connects, reads
// the multipart response and reconnects by itself until stopped (after a failed start it waits,
// longer with each failure in a row, see ReconnectBackoff), and a callback thread that
// hands the newest complete part to the callback; parts arriving while the callback is busy
// replace the one waiting, so a slow receiver only loses older parts.
// Thread rule: Start/Stop from one controlling thread; the callback runs on the callback
// thread; setDisableTimeout from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "camera/liveview/MultipartReader.h"

namespace camera {

class DVSocket;

class LiveViewClient {
public:
    // The bytes belong to the client and are freed after the call returns.
    using Callback = void (*)(const uint8_t* bytes, int32_t size, void* user);

    LiveViewClient(int product, bool audio);
    ~LiveViewClient();
    LiveViewClient(const LiveViewClient&) = delete;
    LiveViewClient& operator=(const LiveViewClient&) = delete;

    void Start(Callback callback, void* user);
    // Returns once both threads have ended; no callback runs after it returns.
    void Stop();

    void setDisableTimeout(bool value) { disableTimeout_ = value; }
    int product() const { return product_; }
    bool audio() const { return audio_; }

    // Connects and sends the request (3 s connect wait, abortable through the socket).
    static bool Connect(DVSocket& socket);
    // Product 2 first asks the camera to stop the stream on the same connection.
    static void Disconnect(DVSocket& socket);

    // One fetch on the calling thread; 1 when no attempt delivered a part, else 0.
    static int OneShot(int product, Callback callback, void* user, int attempts);

private:
    void receiverLoop();
    void callbackLoop();
    void deliver(std::vector<uint8_t>&& part);
    // Returns after waitMs, or at once when Stop is called.
    void waitBeforeRetry(long waitMs);
    bool stopRequested() const { return stop_.load(); }

    const int product_;
    const bool audio_;
    Callback callback_ = nullptr;
    void* user_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> disableTimeout_{false};
    int abortPipe_[2] = {-1, -1};  // written once by Stop; every wait of the receiver watches it
    RepeatedLog log_;              // receiver thread only: one log across the reconnects

    // Guarded by mutex_: the newest part not yet taken by the callback thread. stopSignal_
    // wakes the receiver's wait between stream starts.
    std::mutex mutex_;
    std::condition_variable partReady_;
    std::condition_variable stopSignal_;
    std::vector<uint8_t> pending_;
    bool hasPending_ = false;

    std::thread receiver_;
    std::thread callbackThread_;
};

}  // namespace camera
