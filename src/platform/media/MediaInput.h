#pragma once
// An opened movie file for the readers and the asset: the demuxer with its stream
// information, the asset's time origin, and conversions between stream ticks and MediaTime.
// Internal to platform/media.
// Thread rule: one thread at a time.

#include <string>

#include "platform/Status.h"
#include "platform/media/AvHandles.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

class MediaInput {
public:
    Status open(const std::string& path);
    AVFormatContext* format() const { return format_.get(); }
    // First presentation time of the first video stream (else the first audio stream, else the
    // container's start), in microseconds of the container's timeline.
    int64_t originMicros() const { return originMicros_; }
    // The best stream of a type, or -1.
    int bestStream(AVMediaType type) const;

    // A stream time made relative to the origin, and back.
    MediaTime timeFromOrigin(int64_t pts, AVRational timeBase) const;
    int64_t ptsFromOrigin(MediaTime time, AVRational timeBase) const;

    static MediaTime toMediaTime(int64_t ticks, AVRational timeBase);
    // The shortest positive step between the presentation times in a stream's index, or an
    // invalid time when the index has fewer than two entries.
    static MediaTime minimumFrameStep(AVStream* stream);
    // Quietens FFmpeg's own console output to errors; called once by every entry point.
    static void setUpLibraries();

private:
    InputFormatHandle format_;
    int64_t originMicros_ = 0;
};

}  // namespace platform::media
