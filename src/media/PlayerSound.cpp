/*
 * Feeds a movie's sound blocks to the output device, opening it at the first usable block and
 * again when the rate or channel count changes. attach hands play and flush to the item; one mutex
 * keeps them and the two queries from using the device at once.
 */
#include "media/PlayerSound.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"

namespace media {

void PlayerSound::attach(platform::media::PlayerItem& item) {
    item.setAudioHandler([this](const platform::media::AudioBlock& block) { play(block); },
                         [this] { flush(); });
}

void PlayerSound::play(const platform::media::AudioBlock& block) {
    if (block.samples == nullptr || block.frameCount <= 0 || block.channels <= 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (openFailed_) {
        return;
    }
    if (!output_.isOpen() || output_.sampleRateHz() != block.sampleRate ||
        output_.channels() != block.channels) {
        output_.close();
        if (platform::Status s = output_.open(block.sampleRate, block.channels); !s) {
            // Nothing in these functions clears this, so one failed open silences later blocks
            // instead of retrying and logging for each.
            openFailed_ = true;
            platform::Log::format("PlayerSound : no sound device (%s); playing silently",
                                  s.message().c_str());
            return;
        }
        output_.setPaused(false);
    }
    const size_t count = static_cast<size_t>(block.frameCount) * block.channels;
    const float volume = volume_.load();
    const int16_t* samples = block.samples;
    if (volume != 1.0f) {
        scaled_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // At volume 1.5 a sample of 30000 becomes 45000 and is clamped to 32767, since the
            // cast cannot hold more.
            const float v = std::round(static_cast<float>(block.samples[i]) * volume);
            scaled_[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
        // The scaled copy has as many samples as the block, so block.byteCount() still fits.
        samples = scaled_.data();
    }
    // A block that fails to queue is dropped; the next is still tried.
    if (platform::Status s = output_.queue(samples, block.byteCount()); !s) {
        platform::Log::format("PlayerSound : %s", s.message().c_str());
    }
}

void PlayerSound::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (output_.isOpen()) {
        output_.clear();
    }
}

size_t PlayerSound::queuedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_.isOpen() ? output_.queuedBytes() : 0;
}

bool PlayerSound::deviceOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_.isOpen();
}

}  // namespace media
