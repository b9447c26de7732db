#pragma once
// Plays the camera's live sound: 8 kHz mono mu-law parts are written into a ring of three
// buffers, and the audio output pulls one buffer at a time from the ring, expanded to 16-bit
// linear samples by a table. Playback runs round the ring at its own pace.
// Thread rule: init/startAudio/stopAudio from one controlling thread; audioWritePacketsSize
// from the thread that delivers the parts; the read side runs on the audio output's thread.
// The ring's bytes are shared under mutex_; each position is moved by its own side only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Status.h"
#include "platform/audio/AudioOutput.h"

namespace camera {

class AudioStream {
public:
    static constexpr int kSampleRateHz = 8000;

    AudioStream() = default;
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Sets the buffer size for the camera (code 430: 640 frames, others 800), allocates the
    // ring and opens the output, not yet playing. The ring works even when the output fails.
    platform::Status init(int cameraCode);

    // Appends mu-law bytes to the ring; bytes that do not fit before its end go to its start.
    void audioWritePacketsSize(const uint8_t* bytes, size_t size);

    // Fills one buffer and starts playback.
    platform::Status startAudio();
    // Stops at once, dropping what is queued.
    void stopAudio();

    static int16_t SnackMulaw2Lin(uint8_t mulaw);
    static void ConvertMulawToLinSizeLinBuff(const uint8_t* mulaw, size_t size, int16_t* linear);

    // Expands up to one buffer of frames from the read position into out; answers the count.
    size_t audioReadPackets(int16_t* out);
    // The output's refill: one buffer of bytes for the output, as many as were read.
    size_t audioQueueOutputWithAudioQueueBuffer(uint8_t* buffer, size_t capacityBytes);
    static size_t audioQueueOutputCallback(void* self, uint8_t* buffer, size_t capacityBytes);

    int framesPerBuffer() const { return framesPerBuffer_; }
    size_t ringSize() const { return ring_.size(); }
    size_t writePosition() const;
    size_t readPosition() const;
    bool isPlaying() const { return output_.isPulling(); }

private:
    int framesPerBuffer_ = 0;
    int frameIndex_ = 0;
    platform::AudioOutput output_;

    mutable std::mutex mutex_;  // guards ring_ bytes and both positions
    std::vector<uint8_t> ring_;
    size_t writePos_ = 0;  // writer side
    size_t readPos_ = 0;   // audio output side
};

}  // namespace camera
