#pragma once
// One SDL2 audio output device playing signed 16-bit native-endian PCM through SDL_QueueAudio.
// Push mode: queue() appends samples. Pull mode: startPulling() runs a feeder thread that asks
// its refill function for one buffer whenever less than one buffer is still queued, the way an
// audio queue hands back a played buffer. The object owns the device and its share of SDL's
// audio subsystem; close() (or the destructor) stops the feeder, then closes the device.
// Thread rule: one controlling thread at a time; the refill function runs on the feeder thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Status.h"

namespace platform {

class AudioOutput {
public:
    // Fills up to capacityBytes of the buffer and answers how many bytes it wrote (0: nothing yet).
    using Refill = std::function<size_t(uint8_t* buffer, size_t capacityBytes)>;

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default output device, paused, for 16-bit samples at this rate and channel count.
    Status open(int sampleRateHz, int channels);
    void close();
    bool isOpen() const { return device_ != 0; }
    int sampleRateHz() const { return sampleRateHz_; }
    int channels() const { return channels_; }

    // Push mode. Bytes must be whole frames (2 bytes x channels).
    Status queue(const void* pcm, size_t bytes);
    size_t queuedBytes() const;
    // Drops whatever is queued and not yet played.
    void clear();
    void setPaused(bool paused);

    // Pull mode: calls refill once on this thread, starts playback and the feeder thread.
    Status startPulling(size_t bufferBytes, Refill refill);
    // Stops the feeder, pauses and drops what is queued. Nothing when not pulling.
    void stopPulling();
    bool isPulling() const { return feeder_.joinable(); }

private:
    void feed();

    uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 when closed
    bool subsystemHeld_ = false;
    int sampleRateHz_ = 0;
    int channels_ = 0;

    // Pull mode: the feeder thread owns buffer_ and calls refill_; stop under stopMutex_.
    Refill refill_;
    std::vector<uint8_t> buffer_;
    std::thread feeder_;
    std::mutex stopMutex_;  // guards stopFeeder_
    std::condition_variable stopChanged_;
    bool stopFeeder_ = false;
};

}  // namespace platform
