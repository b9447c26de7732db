#pragma once
// Plays a player item's sound: the item's audio blocks go to one audio output device, scaled by
// the volume; a seek or pause drops what is queued so sound stays with the picture. The device
// opens with the first block's rate and channels, and a device that cannot open leaves the
// movie playing silently (one log line).
// Thread rule: attach before the item opens and detach (or destroy) only after the item is
// closed; the handlers run on the item's audio thread, volume may be set from any thread.

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/media/PlayerItem.h"

namespace media {

class PlayerSound {
public:
    PlayerSound() = default;
    PlayerSound(const PlayerSound&) = delete;
    PlayerSound& operator=(const PlayerSound&) = delete;

    void attach(platform::media::PlayerItem& item);
    void setVolume(float volume) { volume_.store(volume < 0.0f ? 0.0f : volume); }
    float volume() const { return volume_.load(); }

    // What reached the device, for tests.
    size_t queuedBytes() const;
    bool deviceOpen() const;

private:
    void play(const platform::media::AudioBlock& block);
    void flush();

    std::atomic<float> volume_{1.0f};
    mutable std::mutex mutex_;  // guards everything below (audio thread and callers)
    platform::AudioOutput output_;
    bool openFailed_ = false;
    std::vector<int16_t> scaled_;  // reused between blocks
};

}  // namespace media
