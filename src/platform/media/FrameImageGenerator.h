#pragma once
// Pictures of single movie frames for thumbnails and frame strips: the exact frame showing at
// each requested time (no nearby key frame), scaled to fit a size. Requests in ascending time
// order decode forward without seeking again, so a strip of neighbouring frames is cheap.
// Thread rule: one thread at a time; cancel() may be called from any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/Status.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

class VideoFrameReader;

class FrameImageGenerator {
public:
    FrameImageGenerator();
    ~FrameImageGenerator();
    FrameImageGenerator(const FrameImageGenerator&) = delete;
    FrameImageGenerator& operator=(const FrameImageGenerator&) = delete;

    // maxWidth x maxHeight bounds the pictures; keepAspect false stretches to exactly that size.
    // 0 and 0: the movie's natural size.
    Status open(const std::string& path, int maxWidth = 0, int maxHeight = 0,
                bool keepAspect = true);

    struct Image {
        PixelBufferRef buffer;  // BGRA
        MediaTime actualTime;   // presentation time of the frame shown
    };
    // The frame showing at time (from the asset's origin).
    Status imageAtTime(MediaTime time, Image& out);
    // The first frame of the movie.
    Status firstImage(Image& out) { return imageAtTime(MediaTime::zero(), out); }

    // Answers each time in request order; the handler answers false to stop. A failed frame
    // is answered with its error and ends the batch. Stops early after cancel().
    using Handler = std::function<bool(size_t index, const Status& status, const Image& image)>;
    void imagesAtTimes(const std::vector<MediaTime>& times, const Handler& handler);
    void cancel() { cancelled_.store(true); }

    MediaTime frameDuration() const;

private:
    std::unique_ptr<VideoFrameReader> reader_;
    MediaTime position_ = MediaTime::invalid();  // end of the last frame handed out
    std::atomic<bool> cancelled_{false};
};

}  // namespace platform::media
