/*
 * Each request becomes one job on the worker queue, which reopens the generator only when the path
 * changes, then decodes and answers the times in order. The generation is compared before opening
 * and around each decode, so a superseded batch ends early.
 */
#include "workspace/FramePictureLoader.h"

#include "workspace/ThumbnailImage.h"

namespace workspace {

using platform::media::FrameImageGenerator;
using platform::media::MediaTime;

FramePictureLoader::~FramePictureLoader() {
    stop();
    // Stopping first lets a running batch quit after its current frame instead of holding up the
    // shutdown.
    queue_.shutdown();
}

void FramePictureLoader::request(uint64_t generation, const std::string& path,
                                 std::vector<MediaTime> times, Answer answer) {
    queue_.async([this, generation, path, times = std::move(times), answer = std::move(answer)] {
        run(generation, path, times, answer);
    });
}

void FramePictureLoader::run(uint64_t generation, const std::string& path,
                             const std::vector<MediaTime>& times, const Answer& answer) {
    if (!isCurrent(generation)) {
        return;
    }
    if (!generator_ || openedPath_ != path) {
        openedPath_.clear();
        generator_ = std::make_unique<FrameImageGenerator>();
        if (!generator_->open(path, kPictureSize, kPictureSize, false)) {
            generator_.reset();
            // A failed open is reported as index 0, even when `times` is empty.
            answer(generation, 0, nullptr);
            return;
        }
        openedPath_ = path;
    }
    for (size_t i = 0; i < times.size(); ++i) {
        if (!isCurrent(generation)) {
            return;
        }
        ++requested_;
        FrameImageGenerator::Image image;
        const bool ok = static_cast<bool>(generator_->imageAtTime(times[i], image));
        if (!isCurrent(generation)) {
            return;
        }
        if (!ok) {
            // With five times and a failure at index 2, indexes 3 and 4 get no answer.
            answer(generation, i, nullptr);
            return;
        }
        const QImage picture = imageOfBuffer(image.buffer);
        // The picture is a local, so the pointer is valid only during the callback.
        if (!answer(generation, i, &picture)) {
            return;
        }
    }
}

}  // namespace workspace
