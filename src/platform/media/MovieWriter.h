#pragma once
// Encodes BGRA or planar YUV 4:2:0 frames to H.264 (libx264) or HEVC (libx265, tagged "hvc1")
// and interleaved 16-bit PCM to AAC, into an MP4 (or MOV, by the target's extension). The video
// is tagged BT.709, limited range: planar frames of the movie's size in those colours go to the
// encoder as they are (a copy of the planes, no conversion); other planar frames are converted
// to them, and BGRA frames (full-range RGB) too. Frames keep the presentation times they are
// given; every sample gets its duration (the last video frame the nominal frame length, or up to
// the end time handed to finish()). Frames of another size are scaled to the movie's size.
// Metadata items go into the movie's user data, which leaves room there for later in-place
// edits of those boxes.
// The movie is written to a hidden file beside the target, which replaces the target only when
// finish() succeeds: a failed or cancelled write leaves any previous file untouched.
// A frame is converted or copied during its append call (its bytes are not needed afterwards)
// and encoded on the writer's own thread, up to three frames behind, so conversion and encoding
// overlap; an encoder failure is answered by the next call or by finish().
// Allocates nothing per frame once the first frame is through (frames, packets and the
// scalers are reused). Every failure is answered as an error Status and logged once.
// Thread rule: one thread at a time (the encoders run their own threads inside).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/Status.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

struct MovieWriterSettings {
    int width = 0;  // both even
    int height = 0;
    VideoCodec codec = VideoCodec::H264;   // H264 or HEVC
    int64_t videoBitRate = 0;              // average bits per second; 0: constant quality
    int32_t videoTimescale = 30000;        // ticks per second of the video track
    MediaTime frameDuration{1001, 30000};  // nominal frame length (rate control, last frame)
    std::string preset = "veryfast";       // encoder speed preset
    int keyFrameInterval = 0;              // frames between key frames; 0: encoder default
    int maxBFrames = -1;                   // -1: encoder default
    int encoderThreads = 0;                // 0: encoder default
    bool audio = false;
    int audioSampleRate = 44100;
    int audioChannels = 2;
    int64_t audioBitRate = 64000;
    std::vector<MetadataItem> metadata;  // "title", "comment", "copyright", "author", ...
};

class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();  // cancels an unfinished movie
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    Status start(const std::string& path, const MovieWriterSettings& settings);

    // A BGRA or planar YUV 4:2:0 frame (with its matrix and range) at a presentation time later
    // than the previous frame's. A refused frame (time not increasing, wrong format) is an error
    // for that frame only; an encoder or file failure fails the writer, and every later call
    // answers that failure.
    Status appendVideoFrame(const PixelBufferRef& frame, MediaTime time);
    Status appendVideoBytes(const uint8_t* bgra, int width, int height, size_t bytesPerRow,
                            MediaTime time);
    // Interleaved samples at the settings' rate and channel count, laid end to end after the
    // first block's time (gaps between blocks are closed).
    Status appendAudio(const int16_t* interleaved, int frameCount, MediaTime firstBlockTime);
    Status appendAudio(const AudioBlock& block);

    // Flushes the encoders, writes the index and moves the movie over the target. With a valid
    // endTime the last frame lasts until then.
    Status finish(MediaTime endTime = MediaTime::invalid());
    // Stops and removes the unfinished movie; the target stays as it was.
    void cancel();

    bool isWriting() const;
    int64_t videoFrameCount() const;
    // The failure that stopped the writer, or Ok.
    const Status& status() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::media
