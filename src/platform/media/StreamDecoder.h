#pragma once
// Decodes one stream of a MediaInput: reads packets of that stream, feeds the decoder and hands
// out frames in presentation order; seeks to the key frame at or before a time.
// The packet is reused from call to call, so decoding allocates nothing per frame here.
// Internal to platform/media. Thread rule: one thread at a time.

#include <string>

#include "platform/Status.h"
#include "platform/media/AvHandles.h"
#include "platform/media/MediaInput.h"

namespace platform::media {

class StreamDecoder {
public:
    // threads 0 lets the decoder choose.
    Status open(const std::string& path, AVMediaType type, int threads = 0);

    enum class Result { Frame, End, Error };
    // The next decoded frame into frame (unreferenced first); on Error, error() says why.
    Result next(AVFrame* frame);
    // Repositions before pts (stream ticks); decoding restarts at the preceding key frame.
    Status seek(int64_t pts);

    const Status& error() const { return error_; }
    MediaInput& input() { return input_; }
    AVStream* stream() const { return stream_; }
    AVCodecContext* codec() const { return codec_.get(); }
    AVRational timeBase() const { return stream_->time_base; }

private:
    MediaInput input_;
    CodecContextHandle codec_;
    PacketHandle packet_;
    AVStream* stream_ = nullptr;
    int streamIndex_ = -1;
    bool inputDone_ = false;
    int64_t framesOut_ = 0;        // since the last seek
    int64_t packetsRejected_ = 0;  // damaged packets skipped since the last seek
    Status error_;
    std::string path_;
};

}  // namespace platform::media
