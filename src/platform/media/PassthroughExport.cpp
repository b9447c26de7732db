#include "platform/media/PassthroughExport.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

extern "C" {
#include <libavutil/opt.h>
}

#include "platform/AtomicFileWriter.h"
#include "platform/media/AvError.h"
#include "platform/media/AvHandles.h"
#include "platform/media/HevcNalUnits.h"
#include "platform/media/MediaInput.h"
#include "platform/media/Mp4EditList.h"

namespace platform::media {

namespace {

int64_t videoLengthMicros(const MediaInput& input, int video) {
    const AVStream* stream = input.format()->streams[video];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        return av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
    }
    const AVFormatContext* f = input.format();
    if (f->duration != AV_NOPTS_VALUE && f->duration > 0) {
        const int64_t start = f->start_time != AV_NOPTS_VALUE ? f->start_time : 0;
        return f->duration - (input.originMicros() - start);
    }
    return 0;
}

bool sameVideoFormat(const AVCodecParameters* a, const AVCodecParameters* b) {
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height &&
           a->extradata_size == b->extradata_size &&
           (a->extradata_size == 0 ||
            std::memcmp(a->extradata, b->extradata, static_cast<size_t>(a->extradata_size)) == 0);
}

bool sameAudioFormat(const AVCodecParameters* a, const AVCodecParameters* b) {
    return a->codec_id == b->codec_id && a->sample_rate == b->sample_rate &&
           a->ch_layout.nb_channels == b->ch_layout.nb_channels;
}

// Packets go out with timestamps that only ever grow, per stream.
class PacketSink {
public:
    PacketSink(AVFormatContext* out) : out_(out) {}
    // fallbackDuration: the length given to packets the demuxer left without one, which
    // matters for the last sample of each track.
    Status write(AVPacket* pkt, AVRational inBase, int outStream, int64_t shiftTicks,
                 int64_t fallbackDuration) {
        if (pkt->duration <= 0) {
            pkt->duration = fallbackDuration;
        }
        if (pkt->pts != AV_NOPTS_VALUE) {
            pkt->pts += shiftTicks;
        }
        if (pkt->dts != AV_NOPTS_VALUE) {
            pkt->dts += shiftTicks;
        }
        AVStream* stream = out_->streams[outStream];
        av_packet_rescale_ts(pkt, inBase, stream->time_base);
        int64_t& last = lastDts_[outStream];
        if (pkt->dts != AV_NOPTS_VALUE) {
            if (last != AV_NOPTS_VALUE && pkt->dts <= last) {
                pkt->dts = last + 1;
            }
            if (pkt->pts != AV_NOPTS_VALUE && pkt->pts < pkt->dts) {
                pkt->pts = pkt->dts;
            }
            last = pkt->dts;
        }
        pkt->stream_index = outStream;
        pkt->pos = -1;
        const int ret = av_interleaved_write_frame(out_, pkt);
        av_packet_unref(pkt);
        if (ret < 0) {
            return AvError::status("cannot write the copied movie", ret);
        }
        return Status::Ok();
    }

    // The last decoding time written to a stream, in its time base; none before the first.
    int64_t lastDts(int outStream) const { return lastDts_[outStream]; }

private:
    AVFormatContext* out_;
    int64_t lastDts_[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
};

// Frames past the end held while a stream gives no decoding times.
constexpr size_t kMaxPending = 16;

int64_t presentationTime(const AVPacket& p) {
    return p.pts != AV_NOPTS_VALUE ? p.pts : p.dts;
}

// The next packet of one stream; the others are passed over.
int readStream(AVFormatContext* in, int stream, AVPacket* pkt) {
    for (;;) {
        av_packet_unref(pkt);
        const int ret = av_read_frame(in, pkt);
        if (ret < 0 || pkt->stream_index == stream) {
            return ret;
        }
    }
}

Status seekBefore(AVFormatContext* in, int video, int64_t ts) {
    int ret = avformat_seek_file(in, video, INT64_MIN, ts, ts, 0);
    if (ret < 0) {
        ret = avformat_seek_file(in, video, INT64_MIN, INT64_MIN, ts, AVSEEK_FLAG_BACKWARD);
    }
    return ret < 0 ? AvError::status("cannot seek in " + std::string(in->url), ret) : Status::Ok();
}

// The leading pictures of a copy's first key frame: shown before it but decoded after it, they
// cannot be decoded from it (or are hidden before the range anyway), and no later picture is
// predicted from them, so a copy leaves them out. HEVC marks them; other codecs keep all.
class LeadIn {
public:
    explicit LeadIn(const AVCodecParameters* codec) {
        if (codec->codec_id == AV_CODEC_ID_HEVC) {
            lengthSize_ = HevcNalUnits::lengthSize(codec->extradata,
                                                   static_cast<size_t>(codec->extradata_size))
                              .value_or(0);
        }
    }
    // Each video packet in decoding order; true for one to leave out.
    bool skip(const AVPacket& pkt) {
        if (lengthSize_ == 0 || done_) {
            return false;
        }
        const int64_t pts = presentationTime(pkt);
        const HevcNalUnits::Picture kind =
            HevcNalUnits::picture(pkt.data, static_cast<size_t>(pkt.size), lengthSize_);
        if (!seenKey_) {
            seenKey_ = true;
            keyPts_ = pts;
            done_ =
                kind != HevcNalUnits::Picture::Clean && kind != HevcNalUnits::Picture::OtherIrap;
            return false;
        }
        // Leading pictures come before every trailing one.
        if (pts == AV_NOPTS_VALUE || pts > keyPts_ || kind != HevcNalUnits::Picture::Leading) {
            done_ = true;
            return false;
        }
        return true;
    }
    // 0 for a codec whose pictures are not told apart.
    int lengthSize() const { return lengthSize_; }

private:
    int lengthSize_ = 0;
    bool seenKey_ = false;
    bool done_ = false;
    int64_t keyPts_ = 0;
};

// Where the copy of a range begins, in the video's ticks.
struct StartPoint {
    int64_t seekTs = 0;      // the seek that lands on the first key frame
    int64_t firstShown = 0;  // the first frame of the range
    int64_t earliest = 0;    // the earliest frame copied, hidden when before firstShown
    int64_t keyDts = AV_NOPTS_VALUE;
    // The decoding time the key frame is given: with its leading pictures left out it can be
    // decoded as late as one frame before the next picture copied, which leaves a join no gap
    // for their decoding after the part before.
    int64_t keyCopyDts = AV_NOPTS_VALUE;
};

struct Source {
    MediaInput input;
    int video = -1;
    int audio = -1;
    bool fromStart = true;
    int64_t startMicros = 0;  // from the origin
    int64_t endMicros = 0;
    StartPoint start;
};

// Finds the last key frame shown no later than the range's start (a key frame's leading
// pictures, shown before it, are not decodable from it, so one shown after the start cannot
// begin the copy), and the first frame of the range, which begins the shown part.
Status findStart(AVFormatContext* in, int video, bool fromStart, int64_t target, int64_t end,
                 int64_t frameStep, StartPoint& out) {
    PacketHandle packet = makePacket();
    if (!packet) {
        return AvError::fail("out of memory for a packet");
    }
    AVPacket* pkt = packet.get();
    int64_t seekTs = target;
    int64_t laterKeyDts = INT64_MAX;
    for (;;) {
        if (!fromStart) {
            Status s = seekBefore(in, video, seekTs);
            if (!s) {
                return s;
            }
        }
        if (readStream(in, video, pkt) < 0) {
            return AvError::fail("the range to copy holds no frame in " + std::string(in->url));
        }
        // A seek that cannot go further back lands on the same key frame again.
        if (fromStart || presentationTime(*pkt) <= target || pkt->dts == AV_NOPTS_VALUE ||
            pkt->dts >= laterKeyDts) {
            break;
        }
        laterKeyDts = pkt->dts;
        seekTs = pkt->dts - 1;
    }
    out.seekTs = seekTs;
    out.keyDts = pkt->dts;
    out.keyCopyDts = pkt->dts;
    const int64_t keyPts = presentationTime(*pkt);
    LeadIn lead(in->streams[video]->codecpar);
    int64_t first = INT64_MAX;
    int64_t earliest = INT64_MAX;
    int64_t copied = 0;
    do {
        if (lead.skip(*pkt)) {
            continue;
        }
        const int64_t pts = presentationTime(*pkt);
        if (++copied == 2 && out.keyDts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE &&
            frameStep > 0) {
            out.keyCopyDts =
                std::clamp(pkt->dts - frameStep, out.keyDts, std::max(out.keyDts, keyPts));
        }
        earliest = std::min(earliest, pts);
        if (pts >= target && pts < end && !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
            first = std::min(first, pts);
        }
        // A frame is decoded no later than it is shown: nothing after can be shown earlier.
        const int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pts;
        if (dts >= first || dts >= end) {
            break;
        }
    } while (readStream(in, video, pkt) >= 0);
    if (first == INT64_MAX) {
        return AvError::fail("the range to copy holds no frame in " + std::string(in->url));
    }
    out.firstShown = first;
    out.earliest = std::min(earliest, first);
    return Status::Ok();
}

}  // namespace

Status PassthroughExport::trim(const std::string& source, const std::string& destination,
                               MediaTime start, MediaTime duration) {
    return copySegments({Segment{source, start, duration}}, destination);
}

Status PassthroughExport::join(const std::vector<std::string>& sources,
                               const std::string& destination) {
    std::vector<Segment> segments;
    for (const std::string& path : sources) {
        segments.push_back(Segment{path, MediaTime::invalid(), MediaTime::invalid()});
    }
    return copySegments(segments, destination);
}

Status PassthroughExport::copySegments(const std::vector<Segment>& segments,
                                       const std::string& destination) {
    progress_.store(0.0f);
    if (segments.empty()) {
        return AvError::fail("nothing to copy");
    }
    std::vector<std::unique_ptr<Source>> sources;
    int64_t totalMicros = 0;
    for (const Segment& segment : segments) {
        auto source = std::make_unique<Source>();
        Status status = source->input.open(segment.path);
        if (!status) {
            return status;
        }
        source->video = source->input.bestStream(AVMEDIA_TYPE_VIDEO);
        source->audio = source->input.bestStream(AVMEDIA_TYPE_AUDIO);
        if (source->video < 0) {
            return AvError::fail("no video track in " + segment.path);
        }
        const int64_t length = videoLengthMicros(source->input, source->video);
        source->fromStart = !segment.start.isValid() || segment.start.value <= 0;
        source->startMicros = source->fromStart ? 0 : segment.start.convertedTo(AV_TIME_BASE).value;
        source->endMicros =
            segment.duration.isValid()
                ? std::min(length,
                           source->startMicros + segment.duration.convertedTo(AV_TIME_BASE).value)
                : length;
        if (source->endMicros <= source->startMicros) {
            return AvError::fail("the range to copy is empty in " + segment.path);
        }
        if (!sources.empty()) {
            const Source& first = *sources.front();
            if (!sameVideoFormat(first.input.format()->streams[first.video]->codecpar,
                                 source->input.format()->streams[source->video]->codecpar) ||
                (first.audio >= 0 && source->audio >= 0 &&
                 !sameAudioFormat(first.input.format()->streams[first.audio]->codecpar,
                                  source->input.format()->streams[source->audio]->codecpar))) {
                return AvError::fail("cannot join movies of different formats: " + segment.path);
            }
        }
        // The range begins at a frame; reading up to it costs a group of pictures, and the
        // copy then reads the movie afresh from its first key frame.
        AVStream* video = source->input.format()->streams[source->video];
        const MediaTime step = MediaInput::minimumFrameStep(video);
        status = findStart(source->input.format(), source->video, source->fromStart,
                           source->input.ptsFromOrigin(MediaTime{source->startMicros, AV_TIME_BASE},
                                                       video->time_base),
                           source->input.ptsFromOrigin(MediaTime{source->endMicros, AV_TIME_BASE},
                                                       video->time_base),
                           step.isValid() ? av_rescale_q(step.value, AVRational{1, step.timescale},
                                                         video->time_base)
                                          : 0,
                           source->start);
        if (!status || !(status = source->input.open(segment.path))) {
            return status;
        }
        totalMicros += source->endMicros - source->startMicros;
        sources.push_back(std::move(source));
    }

    AtomicFileWriter file(destination);
    Status status = file.open();
    if (!status) {
        return status;
    }
    const AVOutputFormat* guess = av_guess_format(nullptr, destination.c_str(), nullptr);
    const char* formatName =
        guess && (std::strcmp(guess->name, "mov") == 0 || std::strcmp(guess->name, "mp4") == 0)
            ? guess->name
            : "mp4";
    AVFormatContext* raw = nullptr;
    int ret =
        avformat_alloc_output_context2(&raw, nullptr, formatName, file.temporaryPath().c_str());
    if (ret < 0) {
        return AvError::status("cannot set up " + destination, ret);
    }
    OutputFormatHandle out(raw);
    const Source& first = *sources.front();
    const int inStreams[2] = {first.video, first.audio};
    for (int k = 0; k < 2; ++k) {
        if (inStreams[k] < 0) {
            continue;
        }
        const AVStream* in = first.input.format()->streams[inStreams[k]];
        AVStream* stream = avformat_new_stream(raw, nullptr);
        if (!stream) {
            return AvError::fail("out of memory adding a track");
        }
        ret = avcodec_parameters_copy(stream->codecpar, in->codecpar);
        if (ret < 0) {
            return AvError::status("cannot copy a track's format", ret);
        }
        // Keep the sample entry name ("hvc1" stays "hvc1") when the container knows it.
        const uint32_t tag = in->codecpar->codec_tag;
        stream->codecpar->codec_tag =
            tag && av_codec_get_id(raw->oformat->codec_tag, tag) == in->codecpar->codec_id ? tag
                                                                                           : 0;
        stream->time_base = in->time_base;
    }
    // The edits count in the video's own ticks, so that the parts of a join follow each other
    // exactly and the sound can be placed where each part begins.
    const AVRational inVideoBase = first.input.format()->streams[first.video]->time_base;
    if (inVideoBase.num == 1 && inVideoBase.den > 0) {
        av_opt_set_int(raw->priv_data, "video_track_timescale", inVideoBase.den, 0);
        av_opt_set_int(raw->priv_data, "movie_timescale", inVideoBase.den, 0);
    }
    av_dict_copy(&raw->metadata, first.input.format()->metadata, 0);
    ret = avio_open(&raw->pb, file.temporaryPath().c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        return AvError::status("cannot open " + file.temporaryPath().string(), ret);
    }
    ret = avformat_write_header(raw, nullptr);
    if (ret < 0) {
        return AvError::status("cannot write the header of " + destination, ret);
    }

    PacketSink sink(raw);
    PacketHandle packet = makePacket();
    if (!packet) {
        return AvError::fail("out of memory for a packet");
    }
    const int outAudio = first.audio >= 0 ? 1 : -1;
    const AVRational outVideoBase = raw->streams[0]->time_base;
    const AVRational outAudioBase = outAudio >= 0 ? raw->streams[1]->time_base : AVRational{1, 1};
    // Where a frame's showing ends in the output, in outVideoBase.
    auto frameEnd = [outVideoBase](const AVPacket& p, int64_t shift, int64_t fallback,
                                   AVRational tb) {
        return av_rescale_q(presentationTime(p) + shift + (p.duration > 0 ? p.duration : fallback),
                            tb, outVideoBase);
    };
    presented_ = {};
    // Each segment's shown frames become one part of the edit list, and the parts are shown one
    // after the other. In outVideoBase: where the next segment's video may begin, so that no
    // frame of one (hidden ones too) lies among the frames of another, and how long the parts
    // before it show.
    std::vector<Mp4EditList::Part> parts;
    int64_t nextVideoBase = 0;
    int64_t shownBefore = 0;
    // In outAudioBase: where the sound written so far ends, as decoders give it out (every
    // packet whole), and as its packets' lengths say.
    int64_t audioNext = 0;
    int64_t heardEnd = 0;
    int64_t offsetMicros = 0;
    int64_t doneMicros = 0;
    for (auto& source : sources) {
        AVFormatContext* in = source->input.format();
        AVStream* video = in->streams[source->video];
        const AVRational vtb = video->time_base;
        const StartPoint& start = source->start;
        const int64_t vStart = start.firstShown;
        const int64_t vEnd =
            source->input.ptsFromOrigin(MediaTime{source->endMicros, AV_TIME_BASE}, vtb);
        if (!source->fromStart) {
            Status s = seekBefore(in, source->video, start.seekTs);
            if (!s) {
                return s;
            }
        }
        const MediaTime startTime = source->input.timeFromOrigin(vStart, vtb);
        const bool firstSegment = source.get() == sources.front().get();
        LeadIn lead(video->codecpar);
        // Set at the segment's first video packet: it tells how far decoding starts before it.
        int64_t vShift = 0;
        bool shifted = false;
        int64_t partStart = 0;  // in outVideoBase, like the two below
        int64_t partEnd = INT64_MIN;
        int64_t copiedEnd = nextVideoBase;
        const bool copyAudio = outAudio >= 0 && source->audio >= 0;
        const AVRational atb = copyAudio ? in->streams[source->audio]->time_base : AVRational{1, 1};
        const int64_t aStart = copyAudio ? source->input.ptsFromOrigin(startTime, atb) : 0;
        const int64_t aEnd =
            copyAudio ? source->input.ptsFromOrigin(MediaTime{source->endMicros, AV_TIME_BASE}, atb)
                      : 0;
        // The first segment's sound starts with its picture (the muxer's edit hides what lies
        // before). A later one's goes on where the sound before it ends, from the packet that
        // lies nearest there: decoders give out every packet whole, so a sound placed by its
        // times alone would slip by the unused end of each part's last packet.
        int64_t aShift = firstSegment ? -aStart : 0;
        bool audioPlaced = firstSegment;
        const MediaTime step = MediaInput::minimumFrameStep(video);
        const int64_t vLength =
            step.isValid() ? av_rescale_q(step.value, AVRational{1, step.timescale}, vtb) : 0;
        const int frameSize = copyAudio ? in->streams[source->audio]->codecpar->frame_size : 0;
        const int sampleRate = copyAudio ? in->streams[source->audio]->codecpar->sample_rate : 0;
        const int64_t aLength = frameSize > 0 && sampleRate > 0
                                    ? av_rescale_q(frameSize, AVRational{1, sampleRate}, atb)
                                    : 0;
        bool videoDone = false;
        bool audioDone = !copyAudio;
        // Frames past the end, kept until a frame inside is decoded after them (it may be
        // predicted from them) or until no frame inside can follow.
        std::deque<PacketHandle> pending;
        while (!(videoDone && audioDone)) {
            if (cancelled_.load()) {
                return AvError::fail("copy cancelled");
            }
            ret = av_read_frame(in, packet.get());
            if (ret == AVERROR_EOF) {
                break;
            }
            if (ret < 0) {
                return AvError::status("cannot read " + std::string(in->url), ret);
            }
            AVPacket* pkt = packet.get();
            const int64_t pts = presentationTime(*pkt);
            if (pkt->stream_index == source->video && !videoDone) {
                if (lead.skip(*pkt)) {
                    av_packet_unref(pkt);
                    continue;
                }
                if (!shifted) {
                    shifted = true;
                    if (pkt->dts != start.keyDts) {
                        return AvError::fail("the movie changed while it was copied: " +
                                             std::string(in->url));
                    }
                    pkt->dts = start.keyCopyDts;
                    int64_t base = nextVideoBase;
                    if (!firstSegment) {
                        // Frames decoded before the start sit after the previous segment, and
                        // decoding times keep growing.
                        const int64_t lastDts = sink.lastDts(0);
                        base = std::max(base, copiedEnd + av_rescale_q(vStart - start.earliest, vtb,
                                                                       outVideoBase));
                        if (pkt->dts != AV_NOPTS_VALUE && lastDts != AV_NOPTS_VALUE) {
                            base = std::max(
                                base,
                                lastDts + 1 + av_rescale_q(vStart - pkt->dts, vtb, outVideoBase));
                        }
                        // A decoder starts over at the splice instead of ordering this
                        // segment's pictures among the previous one's.
                        if (lead.lengthSize() > 0 && av_packet_make_writable(pkt) >= 0) {
                            HevcNalUnits::markBrokenLink(pkt->data, static_cast<size_t>(pkt->size),
                                                         lead.lengthSize());
                        }
                    }
                    vShift = av_rescale_q_rnd(base, outVideoBase, vtb, AV_ROUND_UP) - vStart;
                    partStart = av_rescale_q(vStart + vShift, vtb, outVideoBase);
                }
                // A frame is decoded no later than it is shown, so once decoding passes the end
                // no frame of the range can follow.
                if ((pkt->dts != AV_NOPTS_VALUE && pkt->dts >= vEnd) ||
                    (pkt->dts == AV_NOPTS_VALUE && pts >= vEnd &&
                     ((pkt->flags & AV_PKT_FLAG_KEY) || pending.size() >= kMaxPending))) {
                    videoDone = true;
                    pending.clear();
                    av_packet_unref(pkt);
                    continue;
                }
                if (pts >= vEnd) {
                    pending.emplace_back(av_packet_clone(pkt));
                    av_packet_unref(pkt);
                    continue;
                }
                for (PacketHandle& held : pending) {
                    if (held) {
                        copiedEnd = std::max(copiedEnd, frameEnd(*held, vShift, vLength, vtb));
                        if (!(status = sink.write(held.get(), vtb, 0, vShift, vLength))) {
                            return status;
                        }
                    }
                }
                pending.clear();
                copiedEnd = std::max(copiedEnd, frameEnd(*pkt, vShift, vLength, vtb));
                // Frames before the start are decoded but hidden by the edit list, like those
                // past the end; the range's frames are counted and set the presented end.
                // A frame the source itself hides (its own edit list) stays hidden.
                if (pts >= vStart && !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
                    ++presented_.frameCount;
                    partEnd = std::max(partEnd, frameEnd(*pkt, vShift, vLength, vtb));
                }
                if (!(status = sink.write(pkt, vtb, 0, vShift, vLength))) {
                    return status;
                }
                doneMicros = std::max(
                    doneMicros, offsetMicros + av_rescale_q(pts - vStart, vtb, AV_TIME_BASE_Q));
                progress_.store(
                    std::clamp(static_cast<float>(static_cast<double>(doneMicros) / totalMicros),
                               0.0f, 0.99f));
            } else if (copyAudio && pkt->stream_index == source->audio && !audioDone) {
                const int64_t length = pkt->duration > 0 ? pkt->duration : aLength;
                if (pts >= aEnd) {
                    audioDone = true;
                } else if (firstSegment && !source->fromStart && pts + length <= aStart) {
                    // before the range
                } else {
                    if (!audioPlaced) {
                        const int64_t next = av_rescale_q(audioNext, outAudioBase, atb);
                        const int64_t ideal =
                            pts - aStart + av_rescale_q(shownBefore, outVideoBase, atb);
                        if (ideal + length / 2 < next) {
                            av_packet_unref(pkt);
                            continue;  // its sound would overlap the previous part's
                        }
                        // Beyond half a packet of silence the gap is kept, not closed.
                        aShift = (ideal - next > length / 2 ? ideal : next) - pts;
                        audioPlaced = true;
                    }
                    audioNext = std::max(
                        audioNext,
                        av_rescale_q(pts + aShift + std::max(length, aLength), atb, outAudioBase));
                    heardEnd =
                        std::max(heardEnd, av_rescale_q(pts + aShift + length, atb, outAudioBase));
                    if (!(status = sink.write(pkt, atb, outAudio, aShift, aLength))) {
                        return status;
                    }
                    continue;
                }
            }
            av_packet_unref(pkt);
        }
        if (firstSegment) {
            presented_.firstFrame = startTime;
        }
        if (partEnd > partStart) {
            parts.push_back({MediaInput::toMediaTime(partStart, outVideoBase),
                             MediaInput::toMediaTime(partEnd, outVideoBase)});
            shownBefore += partEnd - partStart;
        }
        nextVideoBase = std::max(copiedEnd, partEnd);
        offsetMicros += source->endMicros - source->startMicros;
    }
    if (presented_.frameCount == 0) {
        return AvError::fail("the range to copy holds no frame");
    }
    ret = av_write_trailer(raw);
    if (ret < 0) {
        return AvError::status("cannot finish " + destination, ret);
    }
    ret = avio_closep(&raw->pb);
    if (ret < 0) {
        return AvError::status("cannot close " + destination, ret);
    }
    out.reset();
    if (cancelled_.load()) {
        return AvError::fail("copy cancelled");
    }
    // Exactly the ranges' frames are shown; frames decoded before a start or past an end (which
    // frames inside are predicted from) stay hidden. The sound ends with the picture.
    status = Mp4EditList::setParts(file.temporaryPath().string(), 0, parts);
    if (status && outAudio >= 0 && heardEnd > 0) {
        const MediaTime shown = MediaInput::toMediaTime(shownBefore, outVideoBase);
        const MediaTime heard = MediaInput::toMediaTime(heardEnd, outAudioBase);
        status = Mp4EditList::setParts(file.temporaryPath().string(), 1,
                                       {{MediaTime::zero(), shown < heard ? shown : heard}});
    }
    if (!status) {
        return status;
    }
    if (userDataFilter_) {
        std::vector<UserDataBox> boxes;
        status = Mp4UserData::read(segments.front().path, boxes);
        if (!status) {
            return status;
        }
        std::vector<UserDataBox> kept;
        for (UserDataBox& box : boxes) {
            if (box.type != UserDataBox::fourCC("meta") && userDataFilter_(box)) {
                kept.push_back(std::move(box));
            }
        }
        status = Mp4UserData::append(file.temporaryPath().string(), kept);
        if (!status) {
            return status;
        }
    }
    status = file.commit();
    if (status) {
        progress_.store(1.0f);
    }
    return status;
}

}  // namespace platform::media
