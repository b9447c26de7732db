#pragma once
// The player's two file slots (0 and 1): what each holds of its file (path, camera information,
// motion data, a movie's playback item, sound and readers, a still's buffers), its place on the
// common timeline, how many files were opened into it, and which slot's end is reported. The
// slot opener fills a slot and the player plays and asks it; both go through this interface.
// Thread rule: main thread, but for the calls marked "any thread". The main thread is the only
// writer and reads a slot as it is; every write of what other threads read (the items, sounds,
// readers, still buffers and file information) takes the slot lock, and so do the reads marked
// "any thread".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "media/DvFileInfo.h"
#include "media/MyGyroData.h"
#include "media/PlayerSound.h"
#include "platform/PixelBuffer.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/VideoFrameReader.h"

namespace media {

class PlayerSlots {
public:
    using MediaTime = platform::media::MediaTime;
    using PixelBufferRef = platform::PixelBufferRef;

    // The unfold mode a slot keeps for a file that is already one stitched panorama.
    static constexpr int32_t kStitchedPanoramaUnfold = 410;

    struct Slot {
        std::string url;
        double total = 0.0;
        double validStart = 0.0;
        double validEnd = 0.0;
        double currentTime = 0.0;
        int64_t currentPos = 0;
        double fps = 0.0;
        dv_file_info fileInfo;
        int64_t timeStamp = 0;
        int64_t neighbor = 0;
        std::shared_ptr<MyGyroData> GyroData;
        // Movie.
        std::unique_ptr<platform::media::PlayerItem> item;
        std::unique_ptr<PlayerSound> sound;  // outlives item: the item calls into it
        std::unique_ptr<platform::media::VideoFrameReader> readerVideo;
        std::unique_ptr<platform::media::AudioSampleReader> readerAudio;
        bool hasVideoTrack = false;
        bool hasAudioTrack = false;
        // Still.
        PixelBufferRef image;
        PixelBufferRef pixBuff;
    };

    // A movie's frame and sample readers with the length and rate read beside them.
    struct Readers {
        std::unique_ptr<platform::media::VideoFrameReader> video;
        std::unique_ptr<platform::media::AudioSampleReader> audio;
        bool hasVideo = false;
        bool hasAudio = false;
        double total = 0.0;
        double fps = 0.0;
    };

    PlayerSlots() = default;
    PlayerSlots(const PlayerSlots&) = delete;
    PlayerSlots& operator=(const PlayerSlots&) = delete;

    static bool valid(int slot) { return slot == 0 || slot == 1; }
    // Main thread: a valid slot as it is.
    const Slot& operator[](int slot) const { return slots_[slot]; }

    // A slot's movie modules on their way out, closed in the slot's order when the last holder
    // lets go: the readers, then the item, then the sound the item calls into.
    struct Retired {
        std::unique_ptr<platform::media::PlayerItem> item;
        std::unique_ptr<PlayerSound> sound;
        std::unique_ptr<platform::media::VideoFrameReader> readerVideo;
        std::unique_ptr<platform::media::AudioSampleReader> readerAudio;
        ~Retired();
    };

    // Empties a slot (its item closed, its buffers dropped); its file information, motion
    // data, time stamp and neighbour stay. Another slot number does nothing.
    void close(int slot) { (void)detach(slot); }
    // Empties a slot as close does, but hands its movie modules over, silent, to be closed when
    // the answer goes (closing joins the movie's decoding threads). Null for another number.
    std::shared_ptr<Retired> detach(int slot);
    // A file goes into the slot: its path, one more open counted, no motion data yet.
    void beginOpen(int slot, const std::string& url);
    // The camera file's information (without its motion buffers, which the caller frees), its
    // motion data and its path.
    void keepFile(int slot, const std::string& url, const dv_file_info& info,
                  std::shared_ptr<MyGyroData> gyro);
    // Zeroes the picture size, layout and timing of the slot's file information.
    void clearFileInfo(int slot);
    void keepItem(int slot, std::unique_ptr<platform::media::PlayerItem> item,
                  std::unique_ptr<PlayerSound> sound);
    void keepReaders(int slot, Readers readers);
    void keepStill(int slot, const PixelBufferRef& image);
    // The BGRA buffer the slot delivers.
    void keepStillBuffer(int slot, const PixelBufferRef& bgra);
    // Any thread: the files opened into a valid slot (0 before the first).
    uint64_t openSerial(int slot) const { return openSerial_[slot].load(); }

    void setStart(int slot, double seconds) { slots_[slot].validStart = seconds; }
    void setCurrentPos(int slot, int64_t pos) { slots_[slot].currentPos = pos; }
    void setTimeStamp(int slot, int64_t stamp) { slots_[slot].timeStamp = stamp; }
    void setNeighbor(int slot, int64_t bits) { slots_[slot].neighbor = bits; }

    // Both slots' sound, and the sound of movies opened later.
    void setVolume(float volume);
    float volume() const { return volume_; }

    // Any thread: the slot whose item's end is reported (one at a time; -1 none).
    void observeEnd(int slot) { endObservedSlot_ = slot; }
    bool observesEnd(int slot) const { return endObservedSlot_ == slot; }

    // Any thread: the frames due at a host time. With a movie in either slot, each movie slot's
    // new frame (null when none is new); otherwise each slot's still buffer at time zero.
    void framesAt(platform::media::PlayerItem::Clock::time_point hostTime,
                  PixelBufferRef (&buffers)[2], MediaTime (&times)[2]);
    // Any thread.
    int32_t lockedUnfoldMode(int slot) const;
    PixelBufferRef stillBuffer(int slot) const;

private:
    Slot slots_[2];
    std::atomic<uint64_t> openSerial_[2] = {0, 0};
    float volume_ = 1.0f;
    std::atomic<int> endObservedSlot_{-1};  // read on the items' threads
    // Guards the slots' items, sounds, readers, still buffers and file information against the
    // display link's and the items' threads.
    mutable std::mutex mutex_;
};

}  // namespace media
