#include "platform/media/PlayerItem.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/VideoFrameReader.h"

namespace platform::media {

namespace {
constexpr auto kIdleWait = std::chrono::milliseconds(20);
// The clock counts in microseconds; a frame within one of the asked time is due.
const MediaTime kDueSlack{1, 1000000};
}  // namespace

struct PlayerItem::Impl {
    // Set before open(), read by the threads afterwards.
    EndHandler onEnd;
    AudioHandler onAudio;
    FlushHandler onFlush;

    PlayerItemOptions options;
    MediaAsset asset;
    PlaybackClock clock;
    VideoFrameReader video;   // video thread only (after open)
    AudioSampleReader audio;  // audio thread only (after open)
    bool hasAudio = false;
    double durationSeconds = 0;

    // Guarded by mutex.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    uint64_t seekGeneration = 0;
    double seekTarget = 0;
    uint64_t videoGeneration = 0;  // the seek the video thread has carried out
    uint64_t audioGeneration = 0;
    std::deque<VideoFrame> frames;
    bool videoEnded = false;
    bool endReported = false;
    bool flushRequested = false;  // a pause asks the audio thread to flush
    MediaTime lastDelivered = MediaTime::invalid();
    // Backward play: the video thread seeks to the frame at the clock for each frame step, and
    // the queue holds only that frame; every frame handed out is older than the one before.
    bool backward = false;
    bool startReported = false;
    int64_t reverseIndex = -1;  // the frame step last decoded backwards
    ItemStatus status = ItemStatus::Unknown;

    std::thread videoThread;
    std::thread audioThread;

    void runVideo();
    void runAudio();
    // The frame step showing at a time (floor; the clock counts in microseconds).
    int64_t frameStepAt(double seconds) const;
    bool wantsBackwardFrame() const { return frameStepAt(clock.now()) != reverseIndex; }
    void decodeBackward(std::unique_lock<std::mutex>& lock);
    // Callers hold mutex.
    void restartAt(double seconds);
};

PlayerItem::PlayerItem() : impl_(std::make_unique<Impl>()) {}
PlayerItem::~PlayerItem() {
    close();
}

void PlayerItem::setEndHandler(EndHandler handler) {
    impl_->onEnd = std::move(handler);
}
void PlayerItem::setAudioHandler(AudioHandler play, FlushHandler flush) {
    impl_->onAudio = std::move(play);
    impl_->onFlush = std::move(flush);
}

Status PlayerItem::open(const std::string& path, const PlayerItemOptions& options) {
    close();
    Impl& d = *impl_;
    d.options = options;
    d.options.framesAhead = std::max<size_t>(1, options.framesAhead);
    Status status = d.asset.open(path);
    if (status) {
        VideoReaderOptions videoOptions;
        videoOptions.outputWidth = options.outputWidth;
        videoOptions.outputHeight = options.outputHeight;
        videoOptions.poolIdle = d.options.framesAhead + 2;
        videoOptions.planar = options.planar;
        status = d.video.open(path, videoOptions);
    }
    if (!status) {
        std::lock_guard lock(d.mutex);
        d.status = ItemStatus::Failed;
        return status;
    }
    d.durationSeconds = d.asset.duration().seconds();
    if (const MediaTrack* track = d.asset.firstTrack(TrackKind::Video);
        track && track->duration.isValid()) {
        d.durationSeconds = track->duration.seconds();
    }
    d.hasAudio =
        options.audio && d.asset.hasAudio() && d.audio.open(path, options.audioFormat).ok();
    d.clock.stopAt(0);
    {
        std::lock_guard lock(d.mutex);
        d.stop = false;
        d.seekGeneration = 1;  // both threads start with a seek to 0
        d.seekTarget = 0;
        d.videoGeneration = d.audioGeneration = 0;
        d.frames.clear();
        d.videoEnded = d.endReported = false;
        d.lastDelivered = MediaTime::invalid();
        d.backward = d.startReported = false;
        d.reverseIndex = -1;
        d.status = ItemStatus::ReadyToPlay;
    }
    d.videoThread = std::thread([&d] { d.runVideo(); });
    if (d.hasAudio) {
        d.audioThread = std::thread([&d] { d.runAudio(); });
    }
    return Status::Ok();
}

void PlayerItem::close() {
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        d.stop = true;
    }
    d.wake.notify_all();
    if (d.videoThread.joinable()) {
        d.videoThread.join();
    }
    if (d.audioThread.joinable()) {
        d.audioThread.join();
    }
    std::lock_guard lock(d.mutex);
    d.frames.clear();
    d.status = ItemStatus::Unknown;
}

int64_t PlayerItem::Impl::frameStepAt(double seconds) const {
    const double length = video.frameDuration().seconds();
    if (!(length > 0)) {
        return 0;
    }
    return static_cast<int64_t>(std::floor(seconds / length + 1e-6));
}

void PlayerItem::Impl::restartAt(double seconds) {
    seekTarget = seconds;
    ++seekGeneration;
    frames.clear();
    lastDelivered = MediaTime::invalid();
    endReported = false;
    startReported = false;
    reverseIndex = -1;
}

void PlayerItem::Impl::decodeBackward(std::unique_lock<std::mutex>& lock) {
    const double target = clock.now();
    const int64_t step = frameStepAt(target);
    const uint64_t generation = videoGeneration;
    reverseIndex = step;
    lock.unlock();
    // Seek to the step's own frame: the clock's time rounded to ticks can land on the next
    // frame's start just before a boundary, and that frame is not older than the one shown.
    const bool stepped = video.frameDuration().value > 0;
    std::optional<VideoFrame> frame;
    if (stepped ? video.seekToFrame(step)
                : video.setTimeRange(MediaTime::fromSeconds(target, 1000000))) {
        frame = video.nextFrame();
    }
    lock.lock();
    if (generation != seekGeneration || !backward || !frame) {
        return;  // a seek or a rate change came in meanwhile, or nothing to show
    }
    // Never a frame out of order: each one handed out is older than the last.
    if (!lastDelivered.isValid() || frame->time < lastDelivered) {
        frames.clear();
        frames.push_back(std::move(*frame));
    }
}

void PlayerItem::Impl::runVideo() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait_for(lock, kIdleWait, [&] {
            return stop || videoGeneration != seekGeneration ||
                   (backward ? wantsBackwardFrame()
                             : !videoEnded && frames.size() < options.framesAhead);
        });
        if (stop) {
            return;
        }
        if (videoGeneration != seekGeneration) {
            const uint64_t generation = seekGeneration;
            const double target = seekTarget;
            frames.clear();
            videoEnded = false;
            endReported = false;
            lastDelivered = MediaTime::invalid();
            lock.unlock();
            const Status status = video.setTimeRange(MediaTime::fromSeconds(target));
            lock.lock();
            videoGeneration = generation;
            if (!status) {
                videoEnded = true;
            }
            continue;
        }
        if (backward) {
            if (wantsBackwardFrame()) {
                decodeBackward(lock);
                continue;
            }
            // Idle: a backward run that reached the start stops there, once.
            if (!startReported && clock.rate() == 0) {
                startReported = true;
                clock.stopAt(0);
                lock.unlock();
                if (onEnd) {
                    onEnd(MediaTime::zero());
                }
                lock.lock();
            }
            continue;
        }
        if (!videoEnded && frames.size() < options.framesAhead) {
            const uint64_t generation = videoGeneration;
            lock.unlock();
            std::optional<VideoFrame> frame = video.nextFrame();
            lock.lock();
            if (generation != seekGeneration) {
                continue;  // a seek came in meanwhile: this frame belongs to the old position
            }
            if (frame) {
                frames.push_back(std::move(*frame));
            } else {
                videoEnded = true;
                if (video.state() == VideoFrameReader::State::Failed) {
                    Log::line("player item: " + video.status().message());
                }
            }
            continue;
        }
        // Idle: look for the end of playback.
        if (!endReported && clock.rate() > 0 && clock.now() >= durationSeconds) {
            endReported = true;
            clock.stopAt(durationSeconds);
            lock.unlock();
            if (onEnd) {
                onEnd(MediaTime::fromSeconds(durationSeconds));
            }
            lock.lock();
        }
    }
}

void PlayerItem::Impl::runAudio() {
    std::vector<int16_t> held;  // one block waiting for the clock; reused
    MediaTime heldTime = MediaTime::invalid();
    int heldFrames = 0;
    bool ended = false;
    std::unique_lock lock(mutex);
    for (;;) {
        if (stop) {
            return;
        }
        if (flushRequested && audioGeneration == seekGeneration) {
            flushRequested = false;
            lock.unlock();
            if (onFlush) {
                onFlush();
            }
            lock.lock();
            continue;
        }
        if (audioGeneration != seekGeneration) {
            flushRequested = false;
            const uint64_t generation = seekGeneration;
            const double target = seekTarget;
            lock.unlock();
            if (onFlush) {
                onFlush();
            }
            (void)audio.setTimeRange(MediaTime::fromSeconds(target, audio.sampleRate()));
            heldFrames = 0;
            ended = false;
            lock.lock();
            audioGeneration = generation;
            continue;
        }
        const double rate = clock.rate();
        if (rate != 1.0 || ended) {
            // Sound plays at normal speed only.
            wake.wait_for(lock, kIdleWait);
            continue;
        }
        if (heldFrames == 0) {
            lock.unlock();
            auto block = audio.nextBlock();
            if (block) {
                held.assign(block->samples, block->samples + block->frameCount * block->channels);
                heldFrames = block->frameCount;
                heldTime = block->time;
            } else {
                ended = true;
            }
            lock.lock();
            continue;
        }
        const double due = heldTime.seconds() - options.audioLeadSeconds;
        const double now = clock.now();
        if (now < due) {
            wake.wait_for(lock, std::min<std::chrono::duration<double>>(
                                    std::chrono::duration<double>(due - now), kIdleWait));
            continue;
        }
        lock.unlock();
        AudioBlock block;
        block.samples = held.data();
        block.frameCount = heldFrames;
        block.channels = audio.channels();
        block.sampleRate = audio.sampleRate();
        block.time = heldTime;
        if (onAudio) {
            onAudio(block);
        }
        heldFrames = 0;
        lock.lock();
    }
}

PlayerItem::ItemStatus PlayerItem::status() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->status;
}
const MediaAsset& PlayerItem::asset() const {
    return impl_->asset;
}
bool PlayerItem::hasAudio() const {
    return impl_->hasAudio;
}
MediaTime PlayerItem::duration() const {
    return MediaTime::fromSeconds(impl_->durationSeconds);
}
MediaTime PlayerItem::frameDuration() const {
    return impl_->video.frameDuration();
}

void PlayerItem::setRate(double rate) {
    Impl& d = *impl_;
    if (rate > 0 && isAtEnd()) {
        return;  // at the end nothing plays until a seek
    }
    const double before = d.clock.rate();
    const bool silencing = before > 0 && rate <= 0;
    d.clock.setRate(rate);
    {
        std::lock_guard lock(d.mutex);
        if (silencing) {
            // Sound already handed out must not play on after a pause; the handler drops it.
            d.flushRequested = true;
        }
        if (rate < 0 && !d.backward) {
            // The frames decoded ahead lie in the wrong direction.
            d.backward = true;
            d.startReported = false;
            d.reverseIndex = -1;
            d.frames.clear();
        } else if (rate >= 0 && d.backward) {
            // Forward again (or paused): decode on from the frame at the clock.
            d.backward = false;
            d.restartAt(d.clock.now());
        }
    }
    d.wake.notify_all();
}

double PlayerItem::rate() const {
    return impl_->clock.rate();
}

MediaTime PlayerItem::currentTime() const {
    return MediaTime::fromSeconds(std::min(impl_->clock.now(), impl_->durationSeconds));
}

MediaTime PlayerItem::itemTimeForHostTime(Clock::time_point host) const {
    return MediaTime::fromSeconds(std::min(impl_->clock.timeAt(host), impl_->durationSeconds));
}

bool PlayerItem::isAtEnd() const {
    return impl_->clock.now() >= impl_->durationSeconds;
}

void PlayerItem::seekToTime(MediaTime time, MediaTime, MediaTime) {
    Impl& d = *impl_;
    if (!time.isValid()) {
        return;
    }
    const double seconds = std::clamp(time.seconds(), 0.0, d.durationSeconds);
    {
        // The clock moves with the queue, in one step: a display link that read the new time
        // while the old position's frames were still queued would hand one of them out, and
        // the same frame again once decoded for the new position.
        std::lock_guard lock(d.mutex);
        d.clock.setTime(seconds);
        d.restartAt(seconds);
    }
    d.wake.notify_all();
}

void PlayerItem::stepByCount(int64_t frames) {
    const MediaTime length = frameDuration();
    if (!length.isValid()) {
        return;
    }
    const int64_t index = std::llround(currentTime().seconds() / length.seconds());
    seekToTime(MediaTime{length.value * std::max<int64_t>(0, index + frames), length.timescale});
}

bool PlayerItem::hasNewPixelBufferForItemTime(MediaTime itemTime) const {
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    return d.videoGeneration == d.seekGeneration && !d.frames.empty() &&
           (d.backward || d.frames.front().time <= itemTime + kDueSlack);
}

PixelBufferRef PlayerItem::copyPixelBufferForItemTime(MediaTime itemTime, MediaTime* frameTime) {
    Impl& d = *impl_;
    PixelBufferRef buffer;
    {
        std::lock_guard lock(d.mutex);
        if (d.videoGeneration != d.seekGeneration) {
            return nullptr;
        }
        // Backwards the queue holds the one frame decoded for the clock, due at once.
        while (!d.frames.empty() && (d.backward || d.frames.front().time <= itemTime + kDueSlack)) {
            buffer = std::move(d.frames.front().buffer);
            d.lastDelivered = d.frames.front().time;
            d.frames.pop_front();
        }
        if (buffer && frameTime) {
            *frameTime = d.lastDelivered;
        }
    }
    if (buffer) {
        d.wake.notify_all();
    }
    return buffer;
}

}  // namespace platform::media
