/*
 * Fills, empties and reads the two slots, changing what other threads use under one mutex and
 * leaving path, length, rate and position to the main thread without it. beginOpen marks a new
 * file, the keep functions store its parts, and detach moves the movie parts into a Retired whose
 * destructor closes them. Apart from detach, no function here checks its slot number, so callers
 * must pass 0 or 1.
 */
#include "media/PlayerSlots.h"

namespace media {

using platform::media::PlayerItem;

// Default destruction runs against the order of declaration and would free the sound before the
// item that calls into it, so the parts are let go by hand.
PlayerSlots::Retired::~Retired() {
    readerVideo.reset();
    readerAudio.reset();
    if (item) {
        item->close();
    }
    item.reset();
    sound.reset();
}

std::shared_ptr<PlayerSlots::Retired> PlayerSlots::detach(int slot) {
    if (!valid(slot)) {
        return nullptr;
    }
    Slot& s = slots_[slot];
    auto old = std::make_shared<Retired>();
    {
        // Held just for the moves: closing joins decoding threads, and doing that under the mutex
        // would stall framesAt.
        std::lock_guard<std::mutex> lock(mutex_);
        old->sound = std::move(s.sound);
        old->readerVideo = std::move(s.readerVideo);
        old->readerAudio = std::move(s.readerAudio);
        s.hasVideoTrack = false;
        s.hasAudioTrack = false;
        old->item = std::move(s.item);
        s.image.reset();
        s.pixBuff.reset();
    }
    if (old->item) {
        old->item->setRate(0.0);  // silent, and no end report from a movie that is going
    }
    s.url.clear();
    s.total = 0;
    s.validStart = 0;
    s.validEnd = 0;
    s.fps = 0;
    s.currentPos = 0;
    return old;
}

void PlayerSlots::beginOpen(int slot, const std::string& url) {
    slots_[slot].url = url;
    // The first open takes this from 0 to 1, and detach leaves it alone, so a remembered count
    // that no longer matches means another open has begun.
    openSerial_[slot].fetch_add(1);
    // Runs before keepFile, which would otherwise lose the motion data it stored.
    slots_[slot].GyroData.reset();
}

void PlayerSlots::keepFile(int slot, const std::string& url, const dv_file_info& info,
                           std::shared_ptr<MyGyroData> gyro) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dv_file_info& kept = slots_[slot].fileInfo;
        kept = info;
        // The caller frees both buffers, so copied pointers would dangle in the slot.
        kept.GyroBuffer = nullptr;
        kept.PoseOffsetBuffer = nullptr;
    }
    slots_[slot].GyroData = std::move(gyro);
    slots_[slot].url = url;
}

void PlayerSlots::clearFileInfo(int slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    dv_file_info& info = slots_[slot].fileInfo;
    info.Width = 0;
    info.Height = 0;
    info.UnfoldMode = 0;
    info.Direction = 0;
    info.IsQX212 = 0;
    info.UseEIS = 0;
    info.TimeScale = 0;
    info.TimeDuration = 0;
}

void PlayerSlots::keepItem(int slot, std::unique_ptr<PlayerItem> item,
                           std::unique_ptr<PlayerSound> sound) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Item before sound: an item still held here is destroyed while its sound is alive.
    slots_[slot].item = std::move(item);
    slots_[slot].sound = std::move(sound);
}

void PlayerSlots::keepReaders(int slot, Readers readers) {
    Slot& s = slots_[slot];
    {
        std::lock_guard<std::mutex> lock(mutex_);
        s.readerVideo = std::move(readers.video);
        s.readerAudio = std::move(readers.audio);
        s.hasVideoTrack = readers.hasVideo;
        s.hasAudioTrack = readers.hasAudio;
    }
    s.total = readers.total;
    // A movie of length 12.5 ends at 12.5; validStart is not touched, so a start set earlier
    // holds.
    s.validEnd = readers.total;
    s.fps = readers.fps;
}

void PlayerSlots::keepStill(int slot, const PixelBufferRef& image) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[slot].image = image;
}

void PlayerSlots::keepStillBuffer(int slot, const PixelBufferRef& bgra) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[slot].pixBuff = bgra;
}

void PlayerSlots::setVolume(float volume) {
    volume_ = volume;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& s : slots_) {
        if (s.sound) {
            s.sound->setVolume(volume);
        }
    }
}

void PlayerSlots::framesAt(PlayerItem::Clock::time_point hostTime, PixelBufferRef (&buffers)[2],
                           MediaTime (&times)[2]) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A slot with a playback item holds a movie; the paths are the main thread's.
    if (slots_[0].item || slots_[1].item) {
        for (int slot = 0; slot < 2; ++slot) {
            PlayerItem* item = slots_[slot].item.get();
            // With a movie in slot 0 and a still in slot 1, slot 1 is skipped and its entries stay
            // as the caller passed them, as happens for a movie without a new frame.
            if (item == nullptr || !slots_[slot].hasVideoTrack) {
                continue;
            }
            const MediaTime itemTime = item->itemTimeForHostTime(hostTime);
            if (item->hasNewPixelBufferForItemTime(itemTime)) {
                buffers[slot] = item->copyPixelBufferForItemTime(itemTime, &times[slot]);
                // If the copy reports no valid time, the time asked for stands in.
                if (!times[slot].isValid()) {
                    times[slot] = itemTime;
                }
            }
        }
    } else {
        for (int slot = 0; slot < 2; ++slot) {
            buffers[slot] = slots_[slot].pixBuff;
            times[slot] = MediaTime::zero();
        }
    }
}

int32_t PlayerSlots::lockedUnfoldMode(int slot) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_[slot].fileInfo.UnfoldMode;
}

PlayerSlots::PixelBufferRef PlayerSlots::stillBuffer(int slot) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_[slot].pixBuff;
}

}  // namespace media
