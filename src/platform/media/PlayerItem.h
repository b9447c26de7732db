#pragma once
// Plays one movie against a PlaybackClock: a decoding thread keeps a few frames (BGRA, or the
// decoder's YUV planes when asked) ready ahead of the clock, and the display side asks for the
// newest frame due at an output time (hasNewPixelBufferForItemTime / copyPixelBufferForItemTime,
// called from the display link).
// An audio thread decodes the sound to PCM and hands each block to the audio handler when the
// clock is within a short lead of it, so sound follows the video clock; a seek or a pause
// first calls the flush handler. Seeks are exact (the frame at the time, not a key frame).
// When the clock passes the end while playing, the item pauses at the end and calls the end
// handler once. At a negative rate the item seeks to the frame at the clock for every frame step
// (so backward play shows fewer frames a second), hands them out newest-first and never out of
// order, and when the clock reaches 0 it stops there and calls the end handler once with 0.
// Thread rule: the controlling calls (open, close, setRate, seek...) come from one thread; the
// frame queries may come from one other thread (the display link). The handlers are set before
// open() and run on the item's own threads (audio and flush on the audio thread, end on the
// video thread), without any of its locks held; they must not call close() or destroy the item.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/PixelBuffer.h"
#include "platform/Status.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

struct PlayerItemOptions {
    int outputWidth = 0;  // 0 and 0: the natural size
    int outputHeight = 0;
    size_t framesAhead = 4;  // decoded frames kept ready
    bool planar = false;     // frames as the decoder's YUV planes (VideoReaderOptions::planar)
    bool audio = true;       // decode the first audio track when there is one
    AudioReaderOptions audioFormat;
    double audioLeadSeconds = 0.2;  // how far ahead of the clock audio is handed out
};

class PlayerItem {
public:
    using Clock = std::chrono::steady_clock;
    enum class ItemStatus { Unknown, ReadyToPlay, Failed };
    using EndHandler = std::function<void(MediaTime endTime)>;
    using AudioHandler = std::function<void(const AudioBlock& block)>;
    using FlushHandler = std::function<void()>;

    PlayerItem();
    ~PlayerItem();
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    void setEndHandler(EndHandler handler);
    void setAudioHandler(AudioHandler play, FlushHandler flush);

    // Opens the movie paused at time 0 and starts decoding.
    Status open(const std::string& path, const PlayerItemOptions& options = {});
    // Stops the threads in order (senders, then the queue) and releases everything.
    void close();

    ItemStatus status() const;
    const MediaAsset& asset() const;
    bool hasAudio() const;
    MediaTime duration() const;
    MediaTime frameDuration() const;

    void setRate(double rate);
    double rate() const;
    MediaTime currentTime() const;
    MediaTime itemTimeForHostTime(Clock::time_point host) const;
    bool isAtEnd() const;

    // Tolerances are accepted for callers that state them; the seek is exact either way.
    void seekToTime(MediaTime time, MediaTime toleranceBefore = MediaTime::zero(),
                    MediaTime toleranceAfter = MediaTime::zero());
    void seekToStart() { seekToTime(MediaTime::zero()); }
    // Moves by whole frames from the current time (negative: back).
    void stepByCount(int64_t frames);

    // Whether a frame due at itemTime has arrived that was not handed out yet.
    bool hasNewPixelBufferForItemTime(MediaTime itemTime) const;
    // That frame (the newest due), or null; older due frames are dropped.
    PixelBufferRef copyPixelBufferForItemTime(MediaTime itemTime, MediaTime* frameTime = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::media
