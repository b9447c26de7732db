/*
 * Opens a movie with FFmpeg and fixes the origin from which its times are counted. A successful
 * open comes first, because it sets the demuxer and the origin that the non-static conversions
 * read; the static helpers need only their arguments. A failed open leaves no demuxer behind.
 */
#include "platform/media/MediaInput.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/media/AvError.h"

namespace platform::media {

// The log level belongs to the whole process. Setting it once lets through nothing milder than
// fatal messages and keeps a level chosen later.
void MediaInput::setUpLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

Status MediaInput::open(const std::string& path) {
    setUpLibraries();
    format_.reset();
    AVFormatContext* raw = nullptr;
    int ret = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        return AvError::status("cannot open movie " + path, ret);
    }
    // Ownership starts only here, because avformat_open_input frees the context itself when it
    // fails.
    format_.reset(raw);
    ret = avformat_find_stream_info(raw, nullptr);
    if (ret < 0) {
        format_.reset();
        return AvError::status("cannot read the streams of " + path, ret);
    }
    int origin = bestStream(AVMEDIA_TYPE_VIDEO);
    if (origin < 0) {
        origin = bestStream(AVMEDIA_TYPE_AUDIO);
    }
    if (origin < 0) {
        format_.reset();
        return AvError::fail("no video or audio track in " + path);
    }
    // A start of 3003 ticks at 1/30000 gives an origin of 100100 microseconds.
    const AVStream* stream = raw->streams[origin];
    if (stream->start_time != AV_NOPTS_VALUE) {
        originMicros_ = av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
    } else if (raw->start_time != AV_NOPTS_VALUE) {
        originMicros_ = raw->start_time;
    } else {
        originMicros_ = 0;
    }
    return Status::Ok();
}

// Takes the first match in stream order and passes over cover art; FFmpeg's own ranking is not
// used.
int MediaInput::bestStream(AVMediaType type) const {
    if (!format_) {
        return -1;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        if (stream->codecpar->codec_type == type &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The numerator moves into the value: 3 ticks of 1001/30000 become 3003/30000.
MediaTime MediaInput::toMediaTime(int64_t ticks, AVRational timeBase) {
    if (timeBase.num <= 0 || timeBase.den <= 0) {
        return MediaTime::invalid();
    }
    return MediaTime{ticks * timeBase.num, timeBase.den};
}

MediaTime MediaInput::minimumFrameStep(AVStream* stream) {
    const int count = avformat_index_get_entries_count(stream);
    std::vector<int64_t> times;
    times.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && !(entry->flags & AVINDEX_DISCARD_FRAME)) {
            times.push_back(entry->timestamp);
        }
    }
    // Neighbours in time need not be neighbours in the index. Sorted times 0, 1001, 3003, 3003
    // give steps 1001, 2002 and 0; zero steps are ignored, so the result is 1001.
    std::sort(times.begin(), times.end());
    int64_t best = std::numeric_limits<int64_t>::max();
    for (size_t i = 1; i < times.size(); ++i) {
        const int64_t step = times[i] - times[i - 1];
        if (step > 0 && step < best) {
            best = step;
        }
    }
    if (best == std::numeric_limits<int64_t>::max()) {
        return MediaTime::invalid();
    }
    return toMediaTime(best, stream->time_base);
}

// The origin is rounded to a stream tick exactly as in ptsFromOrigin, so a round trip in one time
// base returns the same pts.
MediaTime MediaInput::timeFromOrigin(int64_t pts, AVRational timeBase) const {
    const int64_t originTicks = av_rescale_q(originMicros_, AV_TIME_BASE_Q, timeBase);
    return toMediaTime(pts - originTicks, timeBase);
}

// The time must be valid, since its timescale becomes a denominator. With an origin of 500000
// microseconds and a base of 1/90000, 1/30 s gives 45000 + 3000 = 48000.
int64_t MediaInput::ptsFromOrigin(MediaTime time, AVRational timeBase) const {
    const int64_t originTicks = av_rescale_q(originMicros_, AV_TIME_BASE_Q, timeBase);
    return originTicks + av_rescale_q(time.value, AVRational{1, time.timescale}, timeBase);
}

}  // namespace platform::media
