/*
 * Plays live mu-law sound through a ring shared by two threads. init sizes the ring and opens the
 * output, and must come before startAudio. The writer copies parts in while the output's refill
 * callback expands one buffer at a time. The two positions are not compared: the reader starts on
 * silence and goes round whether or not new bytes have come.
 */
#include "camera/liveview/AudioStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Log.h"

namespace camera {
namespace {

// G.711 mu-law: with the byte inverted, ((mantissa x 8) + 132) << exponent, less the bias 132,
// negative when the sign bit is set.
constexpr int16_t expand(uint8_t byte) {
    // Byte 0xFF inverts to 0 and gives 132 - 132 = 0, which is why 0xFF fills a silent ring. Byte
    // 0x00 inverts to 0xFF: (15 x 8 + 132) << 7 is 32256, less 132 is 32124, and the sign bit
    // makes it -32124, so the range fits int16_t.
    const int u = static_cast<uint8_t>(~byte);
    int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    magnitude -= 0x84;
    return static_cast<int16_t>((u & 0x80) != 0 ? -magnitude : magnitude);
}

constexpr std::array<int16_t, 256> makeTable() {
    std::array<int16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = expand(static_cast<uint8_t>(i));
    }
    return table;
}

constexpr std::array<int16_t, 256> kMulawTable = makeTable();

}  // namespace

// The refill callback uses this object, and output_ is declared before the mutex and the ring, so
// left alone it would be destroyed after them.
AudioStream::~AudioStream() { output_.close(); }

platform::Status AudioStream::init(int cameraCode) {
    output_.close();
    framesPerBuffer_ = cameraCode == 430 ? 640 : 800;
    frameIndex_ = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One byte is one frame, so code 430 gets 1920 bytes (240 ms at 8 kHz) and others 2400
        // (300 ms).
        ring_.assign(3 * static_cast<size_t>(framesPerBuffer_), 0xFF);  // 0xFF is silence
        writePos_ = 0;
        readPos_ = 0;
    }
    return output_.open(kSampleRateHz, 1);
}

void AudioStream::audioWritePacketsSize(const uint8_t* bytes, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ring_.empty() || bytes == nullptr || size == 0) {
        return;
    }
    // A part that does not fit before the end is written whole from the start: at 2000 of 2400,
    // 800 bytes go to 0 and the last 400 keep their older content.
    if (size > ring_.size() - writePos_) {
        writePos_ = 0;
    }
    // A part larger than the ring keeps its first ring-full; the position never passes the end.
    const size_t count = std::min(size, ring_.size());
    std::memcpy(ring_.data() + writePos_, bytes, count);
    writePos_ += count;
}

platform::Status AudioStream::startAudio() {
    if (framesPerBuffer_ == 0) {
        return platform::Status::Error("audio stream not initialised");
    }
    if (!output_.isOpen()) {
        return platform::Status::Error("no audio output");
    }
    return output_.startPulling(static_cast<size_t>(framesPerBuffer_) * 2,
                                [this](uint8_t* buffer, size_t capacity) {
                                    return audioQueueOutputCallback(this, buffer, capacity);
                                });
}

void AudioStream::stopAudio() { output_.stopPulling(); }

int16_t AudioStream::SnackMulaw2Lin(uint8_t mulaw) { return kMulawTable[mulaw]; }

void AudioStream::ConvertMulawToLinSizeLinBuff(const uint8_t* mulaw, size_t size,
                                               int16_t* linear) {
    for (size_t i = 0; i < size; ++i) {
        linear[i] = kMulawTable[mulaw[i]];
    }
}

size_t AudioStream::audioReadPackets(int16_t* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ring_.empty()) {
        return 0;
    }
    const size_t n = std::min(static_cast<size_t>(framesPerBuffer_), ring_.size() - readPos_);
    ConvertMulawToLinSizeLinBuff(ring_.data() + readPos_, n, out);
    readPos_ += n;
    if (readPos_ >= ring_.size()) {
        readPos_ = 0;
    }
    return n;
}

size_t AudioStream::audioQueueOutputWithAudioQueueBuffer(uint8_t* buffer, size_t capacityBytes) {
    // startAudio asks for two bytes a frame, so 800 frames fill 1600 bytes; the limit keeps the
    // copy inside a smaller buffer.
    const size_t frames = std::min(capacityBytes / 2, static_cast<size_t>(framesPerBuffer_));
    std::vector<int16_t> samples(static_cast<size_t>(framesPerBuffer_));
    size_t n = audioReadPackets(samples.data());
    n = std::min(n, frames);
    std::memcpy(buffer, samples.data(), n * 2);
    return n * 2;
}

size_t AudioStream::audioQueueOutputCallback(void* self, uint8_t* buffer, size_t capacityBytes) {
    return static_cast<AudioStream*>(self)->audioQueueOutputWithAudioQueueBuffer(buffer,
                                                                                 capacityBytes);
}

size_t AudioStream::writePosition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writePos_;
}

size_t AudioStream::readPosition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readPos_;
}

}  // namespace camera
