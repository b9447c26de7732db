/*
 * Runs one camera stream on two threads. The receiver loop opens a socket, sends the request,
 * reads parts and puts each into a single slot guarded by the mutex; the callback loop empties
 * that slot and calls the user's function with the mutex released. Stop sets a flag, wakes both
 * condition variables and writes to a pipe handed to the sockets, then joins the threads. The
 * one-shot fetch shares the connect and disconnect steps but uses neither threads nor a pipe.
 */
#include "camera/liveview/LiveViewClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "camera/liveview/DVSocket.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/liveview/ReconnectBackoff.h"
#include "camera/liveview/SocketBuffer.h"
#include "platform/Log.h"

namespace camera {

using platform::Log;

namespace {

// Product 2 tells audio and video apart in the query. The other products get the same request for
// either stream, so only the port differs.
std::string requestText(int product, bool audio, const std::string& address, uint16_t port) {
    if (product == 2) {
        return std::string("GET /?cmd=liveview&type=") + (audio ? "start_audio" : "start") +
               " HTTP/1.1\r\nHost: " + address + "\r\n\r\n";
    }
    return "GET / HTTP/1.1\r\nHost: " + address + ":" + std::to_string(port) +
           "\r\nUser-Agent: KT410App/0.01\r\nAccept: */*\r\n\r\n";
}

}  // namespace

LiveViewClient::LiveViewClient(int product, bool audio) : product_(product), audio_(audio) {}

LiveViewClient::~LiveViewClient() {
    Stop();
}

bool LiveViewClient::Connect(DVSocket& socket) {
    const std::string address = LiveViewSettings::address(socket.product());
    const uint16_t port = LiveViewSettings::port(socket.product(), socket.audio());
    if (!socket.Open(address, port)) {
        return false;
    }
    const std::string request = requestText(socket.product(), socket.audio(), address, port);
    if (!socket.Send(request.data(), request.size())) {
        Log::line("request error.");
        socket.Close();
        return false;
    }
    return true;
}

void LiveViewClient::Disconnect(DVSocket& socket) {
    if (socket.product() == 2) {
        // A failed send is ignored, since the connection is closed right after in either case.
        const std::string stop =
            "GET /?cmd=liveview&type=stop HTTP/1.1\r\nHost: " + LiveViewSettings::address(2) +
            "\r\n\r\n";
        (void)socket.Send(stop.data(), stop.size());
    }
    socket.Close();
}

void LiveViewClient::Start(Callback callback, void* user) {
    // A joinable receiver means a run has not been stopped yet, so a second start is ignored, its
    // new callback included.
    if (receiver_.joinable()) {
        return;
    }
    // Set before the threads are made: their creation is what makes these plain fields visible to
    // them without a lock.
    callback_ = callback;
    user_ = user;
    stop_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.clear();
        hasPending_ = false;
    }
    if (::pipe2(abortPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // -1 marks both ends as absent, so Stop neither writes to nor closes them.
        abortPipe_[0] = abortPipe_[1] = -1;
        Log::line("Abort pipe could not be made; stopping may wait for one time-out.");
    }
    callbackThread_ = std::thread([this] { callbackLoop(); });
    receiver_ = std::thread([this] { receiverLoop(); });
}

void LiveViewClient::Stop() {
    if (!receiver_.joinable()) {
        return;
    }
    {
        // The flag is atomic, yet it is set under the mutex: otherwise a waiter could find it
        // false and miss the notification sent just before it goes to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    partReady_.notify_all();
    stopSignal_.notify_all();
    // Waits for a callback in progress. Stop must not be called from the callback, as a thread
    // cannot join itself.
    callbackThread_.join();
    if (abortPipe_[1] >= 0) {
        // The receiver may be blocked in a socket wait, which no condition variable can wake; the
        // byte makes the pipe readable.
        const char byte = 1;
        (void)!::write(abortPipe_[1], &byte, 1);
    }
    receiver_.join();
    // Closed only after the receiver has ended, since its sockets were given the read end.
    for (int& fd : abortPipe_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = {};
    hasPending_ = false;
}

void LiveViewClient::deliver(std::vector<uint8_t>&& part) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = std::move(part);  // a part not yet taken is freed here
        hasPending_ = true;
    }
    partReady_.notify_one();
}

void LiveViewClient::callbackLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        partReady_.wait(lock, [this] { return stop_.load() || hasPending_; });
        // Tested before the slot is emptied, so a part still waiting when Stop is called is
        // dropped.
        if (stop_) {
            return;
        }
        std::vector<uint8_t> part = std::move(pending_);
        // A moved-from vector has unspecified contents, so the slot is emptied explicitly.
        pending_ = {};
        hasPending_ = false;
        // With the lock held during the callback, the receiver would block in deliver until it
        // returned.
        lock.unlock();
        if (callback_ != nullptr) {
            callback_(part.data(), static_cast<int32_t>(part.size()), user_);
        }
        part = {};
        lock.lock();
    }
}

void LiveViewClient::waitBeforeRetry(long waitMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping, so a stop that came earlier is not missed.
    stopSignal_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return stop_.load(); });
}

void LiveViewClient::receiverLoop() {
    // A camera that refuses every start is not hammered: each failed start waits longer.
    ReconnectBackoff backoff(LiveViewSettings::timing());
    bool delivered = false;  // by the current connection
    auto stopped = [this] { return stopRequested(); };
    auto deliverPart = [&](std::vector<uint8_t>&& part) {
        log_.endOfRun();  // a part came: whatever failed before is over
        backoff.reset();
        delivered = true;
        deliver(std::move(part));
    };
    while (!stopRequested()) {
        // Socket, buffer and reader are new for each connection, so no leftover bytes or boundary
        // pass from one stream to the next; the log and the back-off outlive them.
        DVSocket socket(product_, audio_, abortPipe_[0], &disableTimeout_);
        socket.setLog(&log_);
        if (!Connect(socket)) {
            log_.line("Connect error, retry...");
            waitBeforeRetry(backoff.nextWaitMs());
            continue;
        }
        delivered = false;
        SocketBuffer buffer(socket);
        MultipartReader reader(product_, audio_, buffer, &log_);
        reader.beginConnection(product_ == 0);
        reader.readStream(stopped, deliverPart);
        Disconnect(socket);
        if (!delivered) {
            waitBeforeRetry(backoff.nextWaitMs());
        }
    }
}

int LiveViewClient::OneShot(int product, Callback callback, void* user, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        DVSocket socket(product, false, -1, nullptr);
        if (!Connect(socket)) {
            Log::line("Connect error, retry...");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            continue;
        }
        SocketBuffer buffer(socket);
        MultipartReader reader(product, false, buffer);
        // For product 0 the first attempt drops its part, so the earliest delivery comes from the
        // second attempt, on a new connection.
        reader.beginConnection(product == 0 && attempt == 0);
        if (reader.GetHeaders(0) != MultipartReader::Result::Ok) {
            Log::line("Response header error, retry...");
            Disconnect(socket);
            continue;
        }
        std::vector<uint8_t> part;
        // RecvContents can hand over a part and still report Lost when the stream ends right
        // behind it, so this flag decides, not the result.
        bool got = false;
        if (reader.GetHeaders(1) != MultipartReader::Result::Ok) {
            Log::line("Multipart header error, retry...");
        } else if (reader.RecvContents([&](std::vector<uint8_t>&& p) {
                       part = std::move(p);
                       got = true;
                   }) != MultipartReader::Result::Ok &&
                   !got) {
            Log::line("no more contents, retry...");
        }
        // Only bytes handed over count as a delivery; otherwise the next attempt runs.
        const bool delivered = got && !part.empty();
        if (delivered && callback != nullptr) {
            callback(part.data(), static_cast<int32_t>(part.size()), user);
        }
        part = {};
        Disconnect(socket);
        Log::line("Disconnect");
        if (delivered) {
            return 0;
        }
    }
    // Also reached at once when attempts is zero or negative.
    return 1;
}

}  // namespace camera
