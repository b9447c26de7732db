/*
 * Turns the packets of one stream into decoded frames. After open() has picked the stream and set
 * up the codec, the caller repeats next() until it gives End or Error; a packet is read only when
 * the decoder has no frame ready. seek() moves the input, empties the decoder and resets the end
 * flag and both counters, so next() can go on even after End. Those counters decide whether an end
 * without frames is an empty range or a failure.
 */
#include "platform/media/StreamDecoder.h"

#include "platform/media/AvError.h"

namespace platform::media {

Status StreamDecoder::open(const std::string& path, AVMediaType type, int threads) {
    path_ = path;
    Status status = input_.open(path);
    if (!status) {
        return status;
    }
    streamIndex_ = input_.bestStream(type);
    if (streamIndex_ < 0) {
        return AvError::fail(std::string("no ") + av_get_media_type_string(type) + " track in " +
                             path);
    }
    stream_ = input_.format()->streams[streamIndex_];
    // The demuxer may skip the packets of the other streams, which saves reading work; next()
    // still checks the index of each packet it gets.
    for (unsigned i = 0; i < input_.format()->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_) {
            input_.format()->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!decoder) {
        return AvError::fail(std::string("no decoder for ") +
                             avcodec_get_name(stream_->codecpar->codec_id) + " in " + path);
    }
    codec_.reset(avcodec_alloc_context3(decoder));
    packet_ = makePacket();
    if (!codec_ || !packet_) {
        return AvError::fail("out of memory opening a decoder");
    }
    int ret = avcodec_parameters_to_context(codec_.get(), stream_->codecpar);
    if (ret < 0) {
        return AvError::status("cannot set up the decoder for " + path, ret);
    }
    // Gives the decoder the unit of the packet timestamps, so the frame times it works out are in
    // stream ticks.
    codec_->pkt_timebase = stream_->time_base;
    codec_->thread_count = threads;
    if (type == AVMEDIA_TYPE_VIDEO) {
        codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    ret = avcodec_open2(codec_.get(), decoder, nullptr);
    if (ret < 0) {
        return AvError::status("cannot open the decoder for " + path, ret);
    }
    return Status::Ok();
}

// The decoder is asked before the input because one packet can yield no frame or several; the loop
// feeds it until a frame, the end or an error comes.
StreamDecoder::Result StreamDecoder::next(AVFrame* frame) {
    if (!codec_) {
        error_ = Status::Error("decoder not open");
        return Result::Error;
    }
    av_frame_unref(frame);
    for (;;) {
        int ret = avcodec_receive_frame(codec_.get(), frame);
        if (ret >= 0) {
            ++framesOut_;
            return Result::Frame;
        }
        // Once the input is used up, EAGAIN cannot be answered with another packet, so it counts
        // as the end too.
        if (ret == AVERROR_EOF || (ret == AVERROR(EAGAIN) && inputDone_)) {
            if (framesOut_ == 0 && packetsRejected_ > 0) {
                // Only damaged data: that is a failure, not an empty range.
                error_ = AvError::fail("no decodable frame in " + path_);
                return Result::Error;
            }
            return Result::End;
        }
        if (ret != AVERROR(EAGAIN)) {
            error_ = AvError::status("cannot decode " + path_, ret);
            return Result::Error;
        }
        ret = av_read_frame(input_.format(), packet_.get());
        if (ret == AVERROR_EOF) {
            inputDone_ = true;
            // A null packet starts draining: frames the decoder still holds for reordering or
            // threading come out in the next rounds. AVERROR_EOF only means that draining had
            // already begun.
            ret = avcodec_send_packet(codec_.get(), nullptr);
            if (ret < 0 && ret != AVERROR_EOF) {
                error_ = AvError::status("cannot finish decoding " + path_, ret);
                return Result::Error;
            }
            continue;
        }
        if (ret < 0) {
            error_ = AvError::status("cannot read " + path_, ret);
            return Result::Error;
        }
        if (packet_->stream_index != streamIndex_) {
            av_packet_unref(packet_.get());
            continue;
        }
        ret = avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        // Damaged packets are skipped: the decoder conceals what it can, as players do.
        if (ret == AVERROR_INVALIDDATA) {
            ++packetsRejected_;
        } else if (ret < 0 && ret != AVERROR(EAGAIN)) {
            error_ = AvError::status("cannot decode " + path_, ret);
            return Result::Error;
        }
    }
}

Status StreamDecoder::seek(int64_t pts) {
    if (!codec_) {
        return Status::Error("decoder not open");
    }
    // The target is also the upper bound, so the demuxer may not land after pts.
    int ret = avformat_seek_file(input_.format(), streamIndex_, INT64_MIN, pts, pts, 0);
    if (ret < 0) {
        // Before the first key frame: start from the beginning.
        ret = avformat_seek_file(input_.format(), streamIndex_, INT64_MIN, INT64_MIN, pts,
                                 AVSEEK_FLAG_BACKWARD);
    }
    if (ret < 0) {
        return AvError::status("cannot seek in " + path_, ret);
    }
    // Frames buffered at the old position would otherwise come out after the seek. The flush also
    // ends draining, without which the decoder would refuse new packets after End.
    avcodec_flush_buffers(codec_.get());
    inputDone_ = false;
    framesOut_ = 0;
    packetsRejected_ = 0;
    error_ = Status::Ok();
    return Status::Ok();
}

}  // namespace platform::media
