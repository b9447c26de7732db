/*
 * Decodes an audio track, resamples it and hands it out in blocks cut to a sample range. Opening
 * or choosing a range prepares the decoder and a new resampler and sets the state to reading; each
 * request for a block then pulls frames until some converted samples fall inside the range. Time
 * is kept by counting output samples from the first frame's timestamp. When the decoder runs dry,
 * the resampler is drained once before the reader completes.
 */
#include "platform/media/AudioSampleReader.h"

#include <algorithm>

#include "platform/media/AvError.h"
#include "platform/media/AvHandles.h"
#include "platform/media/StreamDecoder.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace platform::media {

struct AudioSampleReader::Impl {
    StreamDecoder decoder;
    FrameHandle frame = makeFrame();
    SwrHandle swr;
    int rate = 44100;
    int channels = 2;
    // Grows when a conversion needs more room and is never shrunk; the blocks handed out point
    // into it.
    std::vector<int16_t> buffer;
    // Output position in sample frames at `rate`, from the origin; set by the first frame.
    int64_t position = INT64_MIN;
    // INT64_MIN means no lower cut and INT64_MAX below means no upper one.
    int64_t startSample = INT64_MIN;
    int64_t endSample = INT64_MAX;
    // Set once the decoder has ended, so that it is not asked again and the resampler is drained
    // only once.
    bool flushed = false;
    State state = State::Failed;
    Status status = Status::Error("not open");

    // Returns an empty block so that nextBlock() can record the failure and leave in one
    // statement.
    std::optional<AudioBlock> fail(Status s) {
        status = std::move(s);
        state = State::Failed;
        return std::nullopt;
    }
    Status resetResampler();
};

// Having an Impl from the start lets the getters answer before open().
AudioSampleReader::AudioSampleReader() : impl_(std::make_unique<Impl>()) {}
AudioSampleReader::~AudioSampleReader() = default;

Status AudioSampleReader::Impl::resetResampler() {
    AVCodecContext* codec = decoder.codec();
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    AVChannelLayout inLayout;
    // A track may give only a channel count; the default layout for that count then stands in,
    // with at least one channel.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&inLayout, std::max(1, codec->ch_layout.nb_channels));
    } else if (av_channel_layout_copy(&inLayout, &codec->ch_layout) < 0) {
        return AvError::fail("cannot copy a channel layout");
    }
    SwrContext* raw = nullptr;
    int ret = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout,
                                  codec->sample_fmt, codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Takes ownership before the result is tested, so the error returns below free the context
    // too.
    swr.reset(raw);
    if (ret < 0) {
        return AvError::status("cannot set up audio conversion", ret);
    }
    ret = swr_init(raw);
    if (ret < 0) {
        return AvError::status("cannot set up audio conversion", ret);
    }
    return Status::Ok();
}

Status AudioSampleReader::open(const std::string& path, const AudioReaderOptions& options) {
    // A new Impl drops everything from an earlier file, including the buffer that its blocks point
    // into.
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    if (options.sampleRate <= 0 || options.channels <= 0 || options.channels > 8) {
        d.status = Status::Error("unsupported audio output format");
        return d.status;
    }
    d.rate = options.sampleRate;
    d.channels = options.channels;
    Status status = d.decoder.open(path, AVMEDIA_TYPE_AUDIO, 1);
    if (status) {
        status = d.resetResampler();
    }
    d.status = status;
    d.state = status ? State::Reading : State::Failed;
    return status;
}

Status AudioSampleReader::setTimeRange(MediaTime start, MediaTime duration) {
    Impl& d = *impl_;
    if (!d.swr) {
        return d.status;
    }
    if (!start.isValid()) {
        start = MediaTime::zero();
    }
    // Both ends are counted in output samples: at 44100 Hz, a start of 1.5 s and a duration of 2 s
    // give 66150 and 154350.
    d.startSample = start.convertedTo(d.rate).value;
    d.endSample = duration.isValid() ? (start + duration).convertedTo(d.rate).value : INT64_MAX;
    // The first frame after the seek sets the position again. It may lie before start, as
    // nextBlock() cuts away the surplus.
    d.position = INT64_MIN;
    d.flushed = false;
    Status status = d.decoder.seek(d.decoder.input().ptsFromOrigin(start, d.decoder.timeBase()));
    if (status) {
        // The old resampler may still hold samples from before the seek, which would otherwise
        // come out at the new position.
        status = d.resetResampler();
    }
    d.status = status;
    d.state = status ? State::Reading : State::Failed;
    return status;
}

std::optional<AudioBlock> AudioSampleReader::nextBlock() {
    Impl& d = *impl_;
    while (d.state == State::Reading) {
        int converted = 0;
        const StreamDecoder::Result result =
            d.flushed ? StreamDecoder::Result::End : d.decoder.next(d.frame.get());
        if (result == StreamDecoder::Result::Error) {
            return d.fail(d.decoder.error());
        }
        if (result == StreamDecoder::Result::End) {
            // Ends if the resampler was already drained, or if no frame ever arrived and there is
            // nothing to drain.
            if (d.flushed || d.position == INT64_MIN) {
                d.state = State::Completed;
                return std::nullopt;
            }
            d.flushed = true;
            // With no new input this is an upper bound on what the resampler still holds; the null
            // input below makes it give that out.
            const int pending = static_cast<int>(swr_get_out_samples(d.swr.get(), 0));
            if (pending <= 0) {
                d.state = State::Completed;
                return std::nullopt;
            }
            if (d.buffer.size() < static_cast<size_t>(pending) * d.channels) {
                d.buffer.resize(static_cast<size_t>(pending) * d.channels);
            }
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(d.buffer.data())};
            converted = swr_convert(d.swr.get(), out, pending, nullptr, 0);
        } else {
            AVFrame* f = d.frame.get();
            // Only the first frame's timestamp is used. Later positions follow from the samples
            // converted, so uneven timestamps cannot open gaps or overlaps between blocks.
            if (d.position == INT64_MIN) {
                const int64_t pts =
                    f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : 0;
                d.position = d.decoder.input()
                                 .timeFromOrigin(pts, d.decoder.timeBase())
                                 .convertedTo(d.rate)
                                 .value;
            }
            // An upper bound that includes samples held over from earlier frames, so the buffer is
            // large enough for the whole conversion.
            const int capacity = static_cast<int>(swr_get_out_samples(d.swr.get(), f->nb_samples));
            if (capacity <= 0) {
                continue;
            }
            if (d.buffer.size() < static_cast<size_t>(capacity) * d.channels) {
                d.buffer.resize(static_cast<size_t>(capacity) * d.channels);
            }
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(d.buffer.data())};
            converted = swr_convert(d.swr.get(), out, capacity,
                                    const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        }
        if (converted < 0) {
            return d.fail(AvError::status("cannot convert audio", converted));
        }
        // Cut to the range, to the sample.
        int64_t first = d.position;
        int64_t last = d.position + converted;  // exclusive
        d.position = last;
        // With position 1000, 1024 samples converted and a range of 1500 to 1800, from is 1500 and
        // to is 1800: the block skips 500 frames and holds 300. The next turn starts at 2024, past
        // the end, and completes.
        const int64_t from = std::max(first, d.startSample == INT64_MIN ? first : d.startSample);
        const int64_t to = std::min(last, d.endSample);
        if (first >= d.endSample) {
            d.state = State::Completed;
            return std::nullopt;
        }
        // Nothing falls inside the range, either because the samples precede start or because the
        // resampler gave none yet.
        if (to <= from) {
            continue;
        }
        AudioBlock block;
        block.samples = d.buffer.data() + (from - first) * d.channels;
        block.frameCount = static_cast<int>(to - from);
        block.channels = d.channels;
        block.sampleRate = d.rate;
        block.time = MediaTime{from, d.rate};
        return block;
    }
    return std::nullopt;
}

// Copies each block before asking for the next, which reuses the buffer. A failure also ends the
// loop, so state() must be checked to tell it from a complete read.
int64_t AudioSampleReader::readAll(std::vector<int16_t>& out) {
    int64_t frames = 0;
    while (auto block = nextBlock()) {
        out.insert(out.end(), block->samples, block->samples + block->frameCount * block->channels);
        frames += block->frameCount;
    }
    return frames;
}

AudioSampleReader::State AudioSampleReader::state() const {
    return impl_->state;
}
// The reference points into the Impl, so it does not outlive the next open().
const Status& AudioSampleReader::status() const {
    return impl_->status;
}
int AudioSampleReader::sampleRate() const {
    return impl_->rate;
}
int AudioSampleReader::channels() const {
    return impl_->channels;
}

}  // namespace platform::media
