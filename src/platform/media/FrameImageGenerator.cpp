/*
 * Hands out single movie frames by driving one VideoFrameReader. open() works out the picture size
 * from the track's natural size and starts the reader; imageAtTime() then either decodes on from
 * the last frame or seeks, and reads until it meets the frame covering the time. The link between
 * requests is position_, the end of the last frame handed out: while it is invalid the next
 * request has to seek. imagesAtTimes() is a loop over imageAtTime() that checks for cancellation
 * around each decode.
 */
#include "platform/media/FrameImageGenerator.h"

#include <algorithm>
#include <cmath>

#include "platform/media/AvError.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/VideoFrameReader.h"

namespace platform::media {

namespace {
// Decoding forward beats a seek for gaps up to about this long.
constexpr double kForwardSeconds = 1.0;
}  // namespace

FrameImageGenerator::FrameImageGenerator() = default;
FrameImageGenerator::~FrameImageGenerator() = default;

// The asset is opened only to find the video track and its natural size; the reader opens the path
// again for itself. If the reader fails to open it is dropped, so imageAtTime() answers "no movie
// open".
Status FrameImageGenerator::open(const std::string& path, int maxWidth, int maxHeight,
                                 bool keepAspect) {
    MediaAsset asset;
    Status status = asset.open(path);
    if (!status) {
        return status;
    }
    const MediaTrack* video = asset.firstTrack(TrackKind::Video);
    if (!video || video->naturalWidth <= 0 || video->naturalHeight <= 0) {
        return AvError::fail("no video track in " + path);
    }
    VideoReaderOptions options;
    options.poolIdle = 2;
    if (maxWidth > 0 && maxHeight > 0) {
        if (keepAspect) {
            // The smaller ratio keeps both sides within the bounds: 1920 x 1080 into 320 x 320
            // takes 320 / 1920 and gives 320 x 180. The ratio may exceed 1, so a small movie is
            // enlarged.
            const double scale = std::min(double(maxWidth) / video->naturalWidth,
                                          double(maxHeight) / video->naturalHeight);
            // A very flat or narrow movie could round to 0, hence the floor of 1.
            options.outputWidth =
                std::max(1, static_cast<int>(std::lround(video->naturalWidth * scale)));
            options.outputHeight =
                std::max(1, static_cast<int>(std::lround(video->naturalHeight * scale)));
        } else {
            options.outputWidth = maxWidth;
            options.outputHeight = maxHeight;
        }
    }
    reader_ = std::make_unique<VideoFrameReader>();
    position_ = MediaTime::invalid();
    status = reader_->open(path, options);
    if (!status) {
        reader_.reset();
    }
    return status;
}

Status FrameImageGenerator::imageAtTime(MediaTime time, Image& out) {
    out = Image{};
    if (!reader_) {
        return Status::Error("no movie open");
    }
    if (!time.isValid()) {
        return Status::Error("no time given");
    }
    // Forward from where the reader stands when the time is just ahead; else seek.
    const bool forward = position_.isValid() && time >= position_ &&
                         (time - position_).seconds() < kForwardSeconds &&
                         reader_->state() == VideoFrameReader::State::Reading;
    // With the last frame ending at 2.0 s, a request for 2.5 s decodes on, while 1.9 s or 3.0 s
    // seeks. Asking again for the frame just given also seeks, since its times lie before
    // position_.
    if (!forward) {
        Status status = reader_->setTimeRange(time);
        if (!status) {
            return status;
        }
    }
    for (;;) {
        auto frame = reader_->nextFrame();
        if (!frame) {
            position_ = MediaTime::invalid();
            return reader_->state() == VideoFrameReader::State::Failed
                       ? reader_->status()
                       : AvError::fail("no frame at " + std::to_string(time.seconds()) + " s");
        }
        const MediaTime end = frame->time + frame->duration;
        // A frame's end is exclusive: one running from 1.00 to 1.04 s does not answer 1.04 s. Only
        // the end is tested, so a frame that starts after the time is accepted when none before it
        // covers the time.
        if (end <= time) {
            continue;  // forward decoding passes the frames before the time
        }
        position_ = end;
        out.buffer = std::move(frame->buffer);
        out.actualTime = frame->time;
        return Status::Ok();
    }
}

void FrameImageGenerator::imagesAtTimes(const std::vector<MediaTime>& times,
                                        const Handler& handler) {
    for (size_t i = 0; i < times.size(); ++i) {
        if (cancelled_.load()) {
            return;
        }
        Image image;
        const Status status = imageAtTime(times[i], image);
        // The handler is called before the status is tested, so a failed frame is still reported.
        // Checking the flag again first keeps back a picture whose decode was under way when
        // cancel() came.
        if (cancelled_.load() || !handler(i, status, image) || !status) {
            return;
        }
    }
}

MediaTime FrameImageGenerator::frameDuration() const {
    return reader_ ? reader_->frameDuration() : MediaTime::invalid();
}

}  // namespace platform::media
