#pragma once
// Owners of FFmpeg objects: each holds one resource and frees it with the matching FFmpeg call
// when it goes. The free calls of this layer appear only here. Used inside platform/media only.
// Thread rule: like the objects they hold, one thread at a time.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

struct InputFormatFree {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// An opened input (avformat_open_input); closes it.
using InputFormatHandle = std::unique_ptr<AVFormatContext, InputFormatFree>;

struct OutputFormatFree {
    void operator()(AVFormatContext* c) const {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&c->pb);
        }
        avformat_free_context(c);
    }
};
// An output context (avformat_alloc_output_context2) with its file, when opened.
using OutputFormatHandle = std::unique_ptr<AVFormatContext, OutputFormatFree>;

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContextHandle = std::unique_ptr<AVCodecContext, CodecContextFree>;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FrameHandle = std::unique_ptr<AVFrame, FrameFree>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketHandle = std::unique_ptr<AVPacket, PacketFree>;

struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using SwsHandle = std::unique_ptr<SwsContext, SwsFree>;

struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using SwrHandle = std::unique_ptr<SwrContext, SwrFree>;

struct AudioFifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using AudioFifoHandle = std::unique_ptr<AVAudioFifo, AudioFifoFree>;

// An options dictionary handed to an open call, which may take entries out of it.
class AvOptions {
public:
    AvOptions() = default;
    ~AvOptions() { av_dict_free(&dict_); }
    AvOptions(const AvOptions&) = delete;
    AvOptions& operator=(const AvOptions&) = delete;
    void set(const char* key, const char* value) { av_dict_set(&dict_, key, value, 0); }
    AVDictionary** address() { return &dict_; }

private:
    AVDictionary* dict_ = nullptr;
};

inline FrameHandle makeFrame() {
    return FrameHandle(av_frame_alloc());
}
inline PacketHandle makePacket() {
    return PacketHandle(av_packet_alloc());
}

}  // namespace platform::media
