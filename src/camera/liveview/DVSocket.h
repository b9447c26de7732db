#pragma once
// A non-blocking TCP connection to the camera's live-view port. Every wait also watches an
// abort descriptor (a pipe the owner writes one byte to), so a stop ends any wait at once.
// Waits time out (3 s to connect or send, 2 s to receive) unless the disable-time-out flag is
// set, which lifts the receive limit.
// Thread rule: one thread at a time; the flag and the abort descriptor may be set from others.

#include <atomic>
#include <cstdint>
#include <string>

#include "camera/liveview/ByteSource.h"
#include "camera/liveview/RepeatedLog.h"

namespace camera {

class DVSocket : public ByteSource {
public:
    static constexpr int kConnectWaitMs = 3000;
    static constexpr int kSendWaitMs = 3000;
    static constexpr int kReceiveWaitMs = 2000;

    // abortFd: read end of the owner's abort pipe, or -1. disableTimeout may be null.
    DVSocket(int product, bool audio, int abortFd, const std::atomic<bool>* disableTimeout);
    ~DVSocket() override;
    DVSocket(const DVSocket&) = delete;
    DVSocket& operator=(const DVSocket&) = delete;

    // Where its diagnostics go (the owner's log; null: every line straight out).
    void setLog(RepeatedLog* log);

    bool Open(const std::string& address, uint16_t port);
    bool Send(const void* data, size_t size);
    Result receive(uint8_t* data, size_t capacity, size_t& count) override;
    void Close();

    int product() const { return product_; }
    bool audio() const { return audio_; }

private:
    enum class Ready { Ok, Timeout, Error, Aborted };
    Ready wait(short events, int timeoutMs);

    int fd_ = -1;
    const int product_;
    const bool audio_;
    const int abortFd_;
    const std::atomic<bool>* disableTimeout_;
    RepeatedLog* log_ = &RepeatedLog::passThrough();
};

}  // namespace camera
