/*
 * Plays PCM by appending it to an SDL device queue, either directly from the caller or from a
 * feeder thread that tops the queue up. The device must be opened first, and both modes use its
 * channel count to keep data on whole frames. The feeder polls the queue length and sleeps on a
 * condition variable between looks, so a stop request wakes it at once. Closing joins that thread
 * before the device goes, because the feeder uses the device without a lock.
 */
#include "platform/audio/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/Log.h"

namespace platform {
namespace {

// How often the feeder looks at the device queue; well below one buffer of any sensible size.
constexpr auto kFeedInterval = std::chrono::milliseconds(5);

// SDL keeps per-thread records (its error text among them) that it frees only for threads it made
// itself; the callers here are the players' own threads, so each one hands them back as it ends.
struct SdlThreadRecords {
    ~SdlThreadRecords() { SDL_TLSCleanup(); }
};

// The thread_local is built on a thread's first call and destroyed when that thread ends, which is
// when the cleanup runs; later calls on the same thread change nothing.
void useSdlOnThisThread() {
    thread_local SdlThreadRecords records;
    (void)records;
}

}  // namespace

AudioOutput::~AudioOutput() {
    close();
}

Status AudioOutput::open(int sampleRateHz, int channels) {
    if (device_ != 0) {
        return Status::Error("audio output already open");
    }
    if (sampleRateHz <= 0 || channels <= 0 || channels > 8) {
        return Status::Error("bad audio format");
    }
    useSdlOnThisThread();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::string message = std::string("SDL audio init failed: ") + SDL_GetError();
        Log::line(message);
        return Status::Error(message);
    }
    // Remembers that one SDL_QuitSubSystem is owed, so close() gives back exactly what was taken.
    subsystemHeld_ = true;

    SDL_AudioSpec wanted{};
    wanted.freq = sampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = 512;
    wanted.callback = nullptr;  // queue mode
    SDL_AudioSpec obtained{};
    // With no format changes allowed, SDL converts to the wanted format itself, so the requested
    // rate and channel count are the ones to store.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        std::string message = std::string("SDL audio open failed: ") + SDL_GetError();
        Log::line(message);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemHeld_ = false;
        return Status::Error(message);
    }
    device_ = device;
    sampleRateHz_ = sampleRateHz;
    channels_ = channels;
    return Status::Ok();
}

void AudioOutput::close() {
    // Must come first: the feeder may be using device_ and channels_ until it is joined.
    stopPulling();
    if (device_ != 0) {
        useSdlOnThisThread();
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystemHeld_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemHeld_ = false;
    }
    sampleRateHz_ = 0;
    channels_ = 0;
}

Status AudioOutput::queue(const void* pcm, size_t bytes) {
    if (device_ == 0) {
        return Status::Error("audio output not open");
    }
    const size_t frameBytes = 2 * static_cast<size_t>(channels_);
    // For stereo a frame is 4 bytes, so 6 bytes are refused. The upper limit keeps the cast to
    // Uint32 from cutting the size short.
    if (bytes % frameBytes != 0 || bytes > UINT32_MAX) {
        return Status::Error("audio data is not whole frames");
    }
    if (bytes == 0) {
        return Status::Ok();
    }
    useSdlOnThisThread();
    if (SDL_QueueAudio(device_, pcm, static_cast<Uint32>(bytes)) != 0) {
        std::string message = std::string("SDL_QueueAudio failed: ") + SDL_GetError();
        Log::line(message);
        return Status::Error(message);
    }
    return Status::Ok();
}

size_t AudioOutput::queuedBytes() const {
    return device_ == 0 ? 0 : SDL_GetQueuedAudioSize(device_);
}

void AudioOutput::clear() {
    if (device_ != 0) {
        SDL_ClearQueuedAudio(device_);
    }
}

void AudioOutput::setPaused(bool paused) {
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
}

Status AudioOutput::startPulling(size_t bufferBytes, Refill refill) {
    if (device_ == 0) {
        return Status::Error("audio output not open");
    }
    if (feeder_.joinable()) {
        return Status::Error("audio output already pulling");
    }
    const size_t frameBytes = 2 * static_cast<size_t>(channels_);
    if (bufferBytes == 0 || bufferBytes % frameBytes != 0 || !refill) {
        return Status::Error("bad pull buffer");
    }
    refill_ = std::move(refill);
    buffer_.assign(bufferBytes, 0);
    // The first buffer is filled before playback starts, as a freshly primed queue would be.
    size_t first = refill_(buffer_.data(), buffer_.size());
    if (first > 0) {
        // Drops a trailing part of a frame, which queue() would refuse: 1002 stereo bytes become
        // 1000.
        Status queued = queue(buffer_.data(), first - first % frameBytes);
        if (!queued) {
            return queued;
        }
    }
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        // An earlier stopPulling() leaves this true, and a new feeder would then end at once.
        stopFeeder_ = false;
    }
    setPaused(false);
    feeder_ = std::thread([this] { feed(); });
    return Status::Ok();
}

// Must not be called from the refill function, as a thread cannot join itself.
void AudioOutput::stopPulling() {
    if (!feeder_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        // Set under the mutex so that the change cannot fall between the feeder's test of the flag
        // and its wait, where the notification would be missed.
        stopFeeder_ = true;
    }
    stopChanged_.notify_all();
    // Joining before clear() ensures no late buffer is queued after it, and refill_ may be
    // released only once the feeder no longer calls it.
    feeder_.join();
    setPaused(true);
    clear();
    refill_ = nullptr;
}

void AudioOutput::feed() {
    useSdlOnThisThread();
    const size_t frameBytes = 2 * static_cast<size_t>(channels_);
    std::unique_lock<std::mutex> lock(stopMutex_);
    while (!stopFeeder_) {
        // The lock is not held during a refill, so stopPulling() can set the flag meanwhile; its
        // join still waits for that refill to return.
        lock.unlock();
        // Topping up below one buffer keeps the queue under two: with 4096-byte buffers, 4000
        // bytes queued can grow to 8096.
        if (SDL_GetQueuedAudioSize(device_) < buffer_.size()) {
            size_t got = refill_(buffer_.data(), buffer_.size());
            got = std::min(got, buffer_.size());
            got -= got % frameBytes;
            if (got > 0) {
                SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(got));
            }
        }
        lock.lock();
        stopChanged_.wait_for(lock, kFeedInterval, [this] { return stopFeeder_; });
    }
}

}  // namespace platform
