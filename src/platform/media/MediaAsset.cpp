/*
 * Turns a movie file into a plain description: a MediaTrack for each usable video or audio stream,
 * the movie's duration and its metadata. One pass in open does this with a local MediaInput, which
 * is gone when open returns, so the lookups work on copied values alone. The path is stored last
 * and isOpen tests it, so a failed open leaves an empty object.
 */
#include "platform/media/MediaAsset.h"

#include <algorithm>

#include "platform/media/AvError.h"
#include "platform/media/AvHandles.h"
#include "platform/media/MediaInput.h"

namespace platform::media {

namespace {

// An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
// continues after it. A null dictionary gives an empty list; repeated keys are kept.
std::vector<MetadataItem> itemsOf(const AVDictionary* dict) {
    std::vector<MetadataItem> items;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        items.push_back({entry->key, entry->value});
    }
    return items;
}

}  // namespace

Status MediaAsset::open(const std::string& path) {
    *this = MediaAsset();
    MediaInput input;
    Status status = input.open(path);
    if (!status) {
        return status;
    }
    AVFormatContext* format = input.format();
    const int64_t origin = input.originMicros();
    originSeconds_ = static_cast<double>(origin) / AV_TIME_BASE;
    int64_t longestMicros = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        // Cover art is stored as a video stream; without this test it could become the first video
        // track.
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            continue;
        }
        MediaTrack track;
        track.kind = par->codec_type == AVMEDIA_TYPE_VIDEO ? TrackKind::Video : TrackKind::Audio;
        track.streamIndex = static_cast<int>(i);
        track.codecName = avcodec_get_name(par->codec_id);
        // A time base of 1/90000 gives 90000. With a numerator other than 1, such as 1001/30000,
        // the timescale is 0 and start falls back to microseconds.
        track.timescale = stream->time_base.num == 1 ? stream->time_base.den : 0;
        const int64_t startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int64_t startMicros = av_rescale_q(startPts, stream->time_base, AV_TIME_BASE_Q);
        // With an origin of 1500000 and a start of 2000000 microseconds, a 48000 Hz track starts
        // at tick 24000. A track that begins before the origin gets a negative start.
        track.start = MediaTime{startMicros - origin, AV_TIME_BASE}.convertedTo(
            track.timescale > 0 ? track.timescale : AV_TIME_BASE);
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            track.duration = MediaInput::toMediaTime(stream->duration, stream->time_base);
        } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            track.duration = MediaTime{format->duration, AV_TIME_BASE};
        }
        track.frameCount = stream->nb_frames;
        track.bitRate = par->bit_rate;
        track.metadata = itemsOf(stream->metadata);
        if (track.kind == TrackKind::Video) {
            track.videoCodec = par->codec_id == AV_CODEC_ID_H264   ? VideoCodec::H264
                               : par->codec_id == AV_CODEC_ID_HEVC ? VideoCodec::HEVC
                                                                   : VideoCodec::Other;
            track.naturalWidth = par->width;
            track.naturalHeight = par->height;
            const AVRational rate =
                stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            track.nominalFrameRate = rate.den > 0 ? av_q2d(rate) : 0;
            track.minFrameDuration = MediaInput::minimumFrameStep(stream);
            // Without a usable index the step is the inverse of the rate: 30000/1001 frames per
            // second gives 1001/30000 second.
            if (!track.minFrameDuration.isValid() && rate.num > 0) {
                track.minFrameDuration = MediaTime{rate.den, rate.num};
            }
        } else {
            track.sampleRate = par->sample_rate;
            track.channels = par->ch_layout.nb_channels;
        }
        // The end counts, not the length: a track starting at 0.5 s and lasting 10 s reaches 10.5
        // s. This is used only when the container states no duration.
        if (track.duration.isValid()) {
            longestMicros = std::max(
                longestMicros, (track.start + track.duration).convertedTo(AV_TIME_BASE).value);
        }
        tracks_.push_back(std::move(track));
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        duration_ = MediaTime{format->duration, AV_TIME_BASE};
    } else {
        duration_ = MediaTime{longestMicros, AV_TIME_BASE};
    }
    metadata_ = itemsOf(format->metadata);
    path_ = path;
    return Status::Ok();
}

// The pointer leads into tracks_, so the next open makes it invalid.
const MediaTrack* MediaAsset::firstTrack(TrackKind kind) const {
    for (const MediaTrack& track : tracks_) {
        if (track.kind == kind) {
            return &track;
        }
    }
    return nullptr;
}

// The match is exact, the first of several equal keys wins, and a missing key looks the same as an
// empty value.
std::string MediaAsset::metadataValue(const std::string& key) const {
    for (const MetadataItem& item : metadata_) {
        if (item.key == key) {
            return item.value;
        }
    }
    return {};
}

}  // namespace platform::media
