/*
 * Reads a video track as timed pixel buffers in the output size, either BGRA or YUV planes. open()
 * fixes the size, the pool and the nominal frame length; nextFrame() then pulls decoded frames and
 * keeps one back, because its length is the distance to the next one's timestamp. setTimeRange()
 * stores the bounds in stream ticks and seeks, while nextFrame() checks that the seek landed early
 * enough and drops what ends before the start. After Completed or Failed, nextFrame() gives
 * nothing until setTimeRange() or open() succeeds.
 */
#include "platform/media/VideoFrameReader.h"

#include <cmath>
#include <cstring>

#include "platform/media/AvError.h"
#include "platform/media/AvHandles.h"
#include "platform/media/StreamDecoder.h"

namespace platform::media {

struct VideoFrameReader::Impl {
    StreamDecoder decoder;
    FrameHandle frame = makeFrame();
    FrameHandle held = makeFrame();  // decoded, waiting for the next frame to tell its length
    bool hasHeld = false;
    int64_t heldPts = 0;
    bool verifySeek = false;  // the first frame after a seek shows whether it went far enough
    int seekRetries = 0;
    SwsHandle sws;
    // The source size and layout the scaler was built for; prepareScaler() compares them with each
    // frame.
    int swsWidth = 0, swsHeight = 0, swsFormat = -1;
    std::unique_ptr<PixelBufferPool> pool;
    int width = 0, height = 0;
    bool planar = false;
    MediaTime frameDuration;
    int64_t startPts = INT64_MIN;  // stream ticks; frames ending at or before it are dropped
    int64_t endPts = INT64_MAX;    // frames starting at or after it end the range
    // Timestamp of the frame decoded last, from which a frame without one is placed.
    int64_t lastPts = AV_NOPTS_VALUE;
    // Starting as Failed makes nextFrame() return nothing until open() has succeeded.
    State state = State::Failed;
    Status status = Status::Error("not open");

    // Records the failure and gives the empty result, so nextFrame() can return it directly and
    // later calls stop at the state check.
    std::optional<VideoFrame> fail(Status s) {
        status = std::move(s);
        state = State::Failed;
        return std::nullopt;
    }
    bool convert(const AVFrame* src, const PixelBufferRef& dst);
    bool convertPlanar(const AVFrame* src, const PixelBufferRef& dst);
    bool prepareScaler(const AVFrame* src, AVPixelFormat to, int srcFullRange, const int* toTable,
                       int toFullRange);
};

namespace {

// Streams that leave the matrix out: HD and larger are taken as BT.709, smaller as BT.601.
int streamColorspace(const AVFrame* src) {
    const int colorspace = src->colorspace;
    if (colorspace == AVCOL_SPC_UNSPECIFIED || colorspace == AVCOL_SPC_RESERVED) {
        // Judged by the decoded height, not the output height: 1280x720 counts as BT.709 and
        // 720x576 as BT.601.
        return src->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    }
    return colorspace;
}

// The matrix the BGRA scaler takes for the stream (sws_getCoefficients), for the planes.
YuvMatrix planarMatrix(const AVFrame* src) {
    // Both BT.2020 forms map to one matrix, and values without a case of their own, SMPTE170M
    // among them, go to BT.601.
    switch (streamColorspace(src)) {
        case AVCOL_SPC_BT709:
            return YuvMatrix::BT709;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return YuvMatrix::BT2020;
        case AVCOL_SPC_SMPTE240M:
            return YuvMatrix::SMPTE240M;
        case AVCOL_SPC_FCC:
            return YuvMatrix::FCC;
        default:
            return YuvMatrix::BT601;
    }
}

bool fullRangeSource(const AVFrame* src) {
    // The YUVJ420P layout itself means full range, even when the frame's range field does not say
    // so.
    return src->color_range == AVCOL_RANGE_JPEG || src->format == AV_PIX_FMT_YUVJ420P;
}

// Copies row by row because the two strides may differ, and only width bytes, so row padding is
// left alone. The source stride is signed since FFmpeg allows negative ones for pictures stored
// bottom-up.
void copyPlane(const uint8_t* from, int fromStride, uint8_t* to, size_t toStride, int width,
               int height) {
    for (int y = 0; y < height; ++y) {
        std::memcpy(to + toStride * static_cast<size_t>(y),
                    from + static_cast<ptrdiff_t>(fromStride) * y, static_cast<size_t>(width));
    }
}

}  // namespace

// The Impl exists from the start, so the accessors work before open().
VideoFrameReader::VideoFrameReader() : impl_(std::make_unique<Impl>()) {}
VideoFrameReader::~VideoFrameReader() = default;

Status VideoFrameReader::open(const std::string& path, const VideoReaderOptions& options) {
    // A fresh Impl drops the decoder, scaler, pool and range of an earlier movie, and its state
    // stays Failed on each early return below.
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    if (!d.frame || !d.held) {
        return AvError::fail("out of memory opening a reader");
    }
    Status status = d.decoder.open(path, AVMEDIA_TYPE_VIDEO, options.decodeThreads);
    if (!status) {
        d.status = status;
        return status;
    }
    const AVCodecParameters* par = d.decoder.stream()->codecpar;
    if (par->width <= 0 || par->height <= 0) {
        d.status = AvError::fail("video track without a size in " + path);
        return d.status;
    }
    d.width = options.outputWidth;
    d.height = options.outputHeight;
    // A side that is not given follows from the other by the coded aspect ratio: height 360 for a
    // 1920x1080 track gives width 360 * 1920 / 1080 = 640. The lower limit of 1 keeps extreme
    // ratios from rounding to 0.
    if (d.width <= 0 && d.height <= 0) {
        d.width = par->width;
        d.height = par->height;
    } else if (d.width <= 0) {
        d.width =
            std::max(1, static_cast<int>(std::lround(1.0 * d.height * par->width / par->height)));
    } else if (d.height <= 0) {
        d.height =
            std::max(1, static_cast<int>(std::lround(1.0 * d.width * par->height / par->width)));
    }
    d.planar = options.planar;
    d.pool = std::make_unique<PixelBufferPool>(
        d.width, d.height, options.poolIdle, d.planar ? PixelFormat::YUV420P : PixelFormat::BGRA32);
    d.frameDuration = MediaInput::minimumFrameStep(d.decoder.stream());
    // Without a minimum step the length is the inverse of a frame rate, so 30000/1001 gives
    // 1001/30000 s. The average rate goes first, then r_frame_rate, then 1/30 s.
    if (!d.frameDuration.isValid()) {
        const AVRational rate = d.decoder.stream()->avg_frame_rate.num > 0
                                    ? d.decoder.stream()->avg_frame_rate
                                    : d.decoder.stream()->r_frame_rate;
        d.frameDuration = rate.num > 0 ? MediaTime{rate.den, rate.num} : MediaTime{1, 30};
    }
    d.state = State::Reading;
    d.status = Status::Ok();
    return Status::Ok();
}

Status VideoFrameReader::setTimeRange(MediaTime start, MediaTime duration) {
    Impl& d = *impl_;
    // Only an opened decoder can seek. A reader that failed or completed after opening may start
    // again here.
    if (!d.decoder.codec()) {
        return d.status;
    }
    if (!start.isValid()) {
        start = MediaTime::zero();
    }
    const AVRational tb = d.decoder.timeBase();
    d.startPts = d.decoder.input().ptsFromOrigin(start, tb);
    // A duration that is not valid leaves the range open to the end of the track.
    d.endPts =
        duration.isValid() ? d.decoder.input().ptsFromOrigin(start + duration, tb) : INT64_MAX;
    // The held frame belongs to the old position; if kept, it would be handed out first, with a
    // length measured against a frame from the new one.
    d.lastPts = AV_NOPTS_VALUE;
    d.hasHeld = false;
    av_frame_unref(d.held.get());
    d.verifySeek = true;
    d.seekRetries = 0;
    Status status = d.decoder.seek(d.startPts);
    if (!status) {
        d.fail(status);
        return status;
    }
    d.state = State::Reading;
    d.status = Status::Ok();
    return Status::Ok();
}

Status VideoFrameReader::seekToFrame(int64_t index) {
    // The index counts nominal frame lengths, not decoded frames: with 1001/30000 s, index 100
    // starts at 100100/30000 s.
    const MediaTime length = impl_->frameDuration;
    return setTimeRange(MediaTime{length.value * index, length.timescale});
}

// The scaler from the decoded frame's size and layout to the output size in layout `to`, made
// again only when the decoded frame's size or layout changes.
bool VideoFrameReader::Impl::prepareScaler(const AVFrame* src, AVPixelFormat to, int srcFullRange,
                                           const int* toTable, int toFullRange) {
    // The output size and layout need no comparison, because open() fixes them for the life of the
    // Impl.
    if (sws && swsWidth == src->width && swsHeight == src->height && swsFormat == src->format) {
        return true;
    }
    // The call reuses or frees the context it is given, so ownership is released first. If it
    // fails, sws stays empty and the next frame tries again.
    SwsContext* context = sws_getCachedContext(sws.release(), src->width, src->height,
                                               static_cast<AVPixelFormat>(src->format), width,
                                               height, to, SWS_BILINEAR, nullptr, nullptr, nullptr);
    sws.reset(context);
    if (!context) {
        return false;
    }
    swsWidth = src->width;
    swsHeight = src->height;
    swsFormat = src->format;
    // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point,
    // leaves the picture unadjusted apart from matrix and range.
    sws_setColorspaceDetails(context, sws_getCoefficients(streamColorspace(src)), srcFullRange,
                             toTable, toFullRange, 0, 1 << 16, 1 << 16);
    return true;
}

bool VideoFrameReader::Impl::convertPlanar(const AVFrame* src, const PixelBufferRef& dst) {
    PixelBuffer::ScopedLock lock(dst);
    const YuvMatrix matrix = planarMatrix(src);
    // A 4:2:0 frame already in the output size is copied unchanged and keeps its own range, which
    // is recorded on the buffer.
    const bool decoderLayout =
        (src->format == AV_PIX_FMT_YUV420P || src->format == AV_PIX_FMT_YUVJ420P) &&
        src->width == width && src->height == height;
    if (decoderLayout) {
        for (int plane = 0; plane < 3; ++plane) {
            copyPlane(src->data[plane], src->linesize[plane], dst->planeBaseAddress(plane),
                      dst->bytesPerRowOfPlane(plane), dst->widthOfPlane(plane),
                      dst->heightOfPlane(plane));
        }
        dst->setYuvColor(matrix, fullRangeSource(src) ? YuvRange::Full : YuvRange::Limited);
        return true;
    }
    // Another size or layout: scaled into limited-range 4:2:0 with the stream's matrix.
    const int* table = sws_getCoefficients(streamColorspace(src));
    // The same table on both sides keeps the matrix; the final 0 makes the result limited range,
    // so a full-range source is compressed to it.
    if (!prepareScaler(src, AV_PIX_FMT_YUV420P, fullRangeSource(src) ? 1 : 0, table, 0)) {
        return false;
    }
    uint8_t* planes[4] = {dst->planeBaseAddress(0), dst->planeBaseAddress(1),
                          dst->planeBaseAddress(2), nullptr};
    int strides[4] = {static_cast<int>(dst->bytesPerRowOfPlane(0)),
                      static_cast<int>(dst->bytesPerRowOfPlane(1)),
                      static_cast<int>(dst->bytesPerRowOfPlane(2)), 0};
    dst->setYuvColor(matrix, YuvRange::Limited);
    // sws_scale returns the number of rows written, so zero or a negative value is a failure.
    return sws_scale(sws.get(), src->data, src->linesize, 0, src->height, planes, strides) > 0;
}

bool VideoFrameReader::Impl::convert(const AVFrame* src, const PixelBufferRef& dst) {
    if (planar) {
        return convertPlanar(src, dst);
    }
    // The range as the planes declare it, so both forms of a frame stand for the same colours.
    const int fullRange = fullRangeSource(src) ? 1 : 0;
    // The final 1 asks for full-range BGRA output.
    if (!prepareScaler(src, AV_PIX_FMT_BGRA, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1)) {
        return false;
    }
    PixelBuffer::ScopedLock lock(dst);
    uint8_t* planes[4] = {lock.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(dst->bytesPerRow()), 0, 0, 0};
    return sws_scale(sws.get(), src->data, src->linesize, 0, src->height, planes, strides) > 0;
}

std::optional<VideoFrame> VideoFrameReader::nextFrame() {
    Impl& d = *impl_;
    if (d.state != State::Reading) {
        return std::nullopt;
    }
    const AVRational tb = d.decoder.timeBase();
    // The nominal frame length in stream ticks, for example 1001/30000 s at 1/90000 gives 3003. It
    // serves the last frame and frames whose successor has no later timestamp; the minimum of 1
    // keeps lengths above zero.
    const int64_t nominal = std::max<int64_t>(
        1, av_rescale_q(d.frameDuration.value, AVRational{1, d.frameDuration.timescale}, tb));
    const int64_t streamStart =
        d.decoder.stream()->start_time != AV_NOPTS_VALUE ? d.decoder.stream()->start_time : 0;
    for (;;) {
        const StreamDecoder::Result result = d.decoder.next(d.frame.get());
        if (result == StreamDecoder::Result::Error) {
            return d.fail(d.decoder.error());
        }
        int64_t length = nominal;
        if (result == StreamDecoder::Result::Frame) {
            AVFrame* f = d.frame.get();
            int64_t pts = f->best_effort_timestamp;
            // A frame without a timestamp goes one nominal step after the previous one, so 6006
            // follows 3003, or at the stream's start when there is none before it.
            if (pts == AV_NOPTS_VALUE) {
                pts = d.lastPts == AV_NOPTS_VALUE ? streamStart : d.lastPts + nominal;
            }
            d.lastPts = pts;
            if (d.verifySeek) {
                d.verifySeek = false;
                // Some containers seek only near a time; step further back until the frame
                // at the range's start is among those decoded.
                if (d.startPts != INT64_MIN && pts > d.startPts && pts > streamStart &&
                    d.seekRetries < 3) {
                    ++d.seekRetries;
                    // The first retry goes 4 s before the start and the second 16 s (1 << 2, 1 <<
                    // 4); the third goes to just before the stream's first timestamp.
                    const int64_t back =
                        d.seekRetries >= 3
                            ? INT64_MIN
                            : d.startPts - av_rescale_q(int64_t(1) << (2 * d.seekRetries),
                                                        AVRational{1, 1}, tb);
                    Status status = back == INT64_MIN ? d.decoder.seek(streamStart - nominal)
                                                      : d.decoder.seek(back);
                    if (!status) {
                        return d.fail(status);
                    }
                    // The new landing point is checked as well. Nothing is held yet, as only the
                    // first frame after a seek gets here, so no stale frame survives.
                    d.verifySeek = true;
                    continue;
                }
            }
            // The first frame can only be kept, since its length needs the next one. Swapping the
            // handles moves no pixels, and next() unreferences whatever lands in frame.
            if (!d.hasHeld) {
                std::swap(d.held, d.frame);
                d.heldPts = pts;
                d.hasHeld = true;
                continue;
            }
            // Timestamps 3003 and 7007 give a length of 4004; an equal or earlier timestamp leaves
            // the nominal length.
            if (pts > d.heldPts) {
                length = pts - d.heldPts;
            }
        } else if (!d.hasHeld) {
            d.state = State::Completed;
            return std::nullopt;
        }
        // The held frame is now complete: its length is known.
        const int64_t heldPts = d.heldPts;
        // With a start of 10000, a frame at 6006 lasting 3003 ends at 9009 and is dropped. The one
        // at 9009 ends at 12012, so it is handed out although it begins before the start: it is
        // the frame showing at that time.
        const bool drop = d.startPts != INT64_MIN && heldPts + length <= d.startPts;
        // The end is exclusive: a frame starting exactly at endPts is no longer part of the range.
        if (heldPts >= d.endPts) {
            d.state = State::Completed;
            return std::nullopt;
        }
        VideoFrame out;
        // Dropped frames, such as those between the key frame and the start, take no buffer and no
        // conversion.
        if (!drop) {
            out.buffer = d.pool->acquire();
            if (!out.buffer) {
                return d.fail(AvError::fail("no pixel buffer for a decoded frame"));
            }
            if (!d.convert(d.held.get(), out.buffer)) {
                return d.fail(AvError::fail("cannot convert a decoded frame"));
            }
            out.time = d.decoder.input().timeFromOrigin(heldPts, tb);
            out.duration = MediaInput::toMediaTime(length, tb);
        }
        // The frame just decoded becomes the held one, and lastPts is its timestamp. At the end of
        // the stream the last held frame goes out instead, and the following call finds nothing
        // held and completes.
        if (result == StreamDecoder::Result::Frame) {
            std::swap(d.held, d.frame);
            d.heldPts = d.lastPts;
        } else {
            d.hasHeld = false;
            av_frame_unref(d.held.get());
        }
        if (!drop) {
            return out;
        }
    }
}

VideoFrameReader::State VideoFrameReader::state() const {
    return impl_->state;
}
// The reference points into the Impl, which open() replaces, so it must not be kept across that
// call.
const Status& VideoFrameReader::status() const {
    return impl_->status;
}
int VideoFrameReader::outputWidth() const {
    return impl_->width;
}
int VideoFrameReader::outputHeight() const {
    return impl_->height;
}
MediaTime VideoFrameReader::frameDuration() const {
    return impl_->frameDuration;
}
// The reader keeps ownership. The pointer is null before open() and is invalid once the reader is
// opened again or destroyed.
PixelBufferPool* VideoFrameReader::pool() const {
    return impl_->pool.get();
}

int64_t VideoFrameReader::frameIndexForTime(MediaTime time) const {
    const MediaTime length = impl_->frameDuration;
    // The rescale below needs a positive divisor, so without a usable length or time the index is
    // 0.
    if (!length.isValid() || length.value <= 0 || !time.isValid()) {
        return 0;
    }
    const MediaTime t = time.convertedTo(length.timescale);
    // Rounds to the nearest frame, so a time slightly off a frame's start still finds it: with a
    // length of 1001, a value of 2000 gives 2, and so does 2500, while 2503 gives 3.
    return av_rescale_rnd(t.value, 1, length.value, AV_ROUND_NEAR_INF);
}

}  // namespace platform::media
