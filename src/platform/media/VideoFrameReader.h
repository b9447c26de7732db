#pragma once
// Frame-exact reading of a movie's first video track: every frame whose display interval meets
// the time range, in presentation order, as a BGRA PixelBuffer from a pool, with its
// presentation time from the asset's origin (see MediaAsset), or, when asked, as the decoder's
// YUV 4:2:0 planes (a planar PixelBuffer, with the stream's matrix and range). Edit lists,
// B-frames, non-zero start times and variable frame rates are resolved by the demuxer's
// timestamps, not by counting.
// setTimeRange / seekToFrame position exactly: decoding restarts at the preceding key frame
// and the frames before the requested one are decoded and dropped.
// Frames come from a PixelBufferPool, so a loop that lets each frame go before asking for the
// next allocates nothing once warm; a caller that keeps frames gets new buffers.
// Thread rule: one thread at a time (decoding itself uses the decoder's own threads).

#include <memory>
#include <optional>
#include <string>

#include "platform/PixelBuffer.h"
#include "platform/Status.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

struct VideoFrame {
    PixelBufferRef buffer;  // BGRA (or planar YUV 4:2:0), the reader's output size
    MediaTime time;         // presentation time from the asset's origin, in the track's ticks
    MediaTime duration;     // until the next frame (the nominal length for the last one)
};

struct VideoReaderOptions {
    int outputWidth = 0;  // 0 and 0: the track's natural size
    int outputHeight = 0;
    size_t poolIdle = 8;    // buffers the pool keeps for reuse
    int decodeThreads = 0;  // 0: the decoder's choice
    // Frames as YUV 4:2:0 planes: the decoder's own when it decodes 8-bit 4:2:0 at the output
    // size (copied, no colour conversion), else scaled or converted to that layout.
    bool planar = false;
};

class VideoFrameReader {
public:
    VideoFrameReader();
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    Status open(const std::string& path, const VideoReaderOptions& options = {});

    // Frames from start (the frame showing at start comes first) to start + duration
    // (exclusive); an invalid duration reads to the end. Start is rounded to the nearest track
    // tick, so a frame's time given in microseconds still lands on that frame, and a start
    // under half a tick before a frame counts as that frame's.
    Status setTimeRange(MediaTime start, MediaTime duration = MediaTime::invalid());
    // The same as setTimeRange(index * frameDuration()) to the end.
    Status seekToFrame(int64_t index);

    // The next frame, or nothing at the end of the range or on a failure (see status()).
    std::optional<VideoFrame> nextFrame();

    enum class State { Reading, Completed, Failed };
    State state() const;
    // The failure, when state() is Failed.
    const Status& status() const;

    int outputWidth() const;
    int outputHeight() const;
    // The track's shortest frame step (its frame length at a constant rate).
    MediaTime frameDuration() const;
    // Round(time / frameDuration()).
    int64_t frameIndexForTime(MediaTime time) const;
    PixelBufferPool* pool() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::media
