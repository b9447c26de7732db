#pragma once
// Decodes the exact-frame pictures of a strip on a worker queue, one batch per load, through
// one image generator kept while the file stays the same (ascending requests decode forward).
// Every load has a generation; starting a newer one or stop() makes the older batch end after
// the frame in hand and its answers are never delivered.
// Thread rule: begin, stop and request on one thread (the owner's); answers on the worker.

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DispatchQueue.h"
#include "platform/media/FrameImageGenerator.h"
#include "platform/media/MediaTime.h"

namespace workspace {

class FramePictureLoader {
public:
    static constexpr int kPictureSize = 120;

    // Called on the worker per answer of a current generation; false = no picture (the batch
    // ends there). Answering false from the callback ends the batch too.
    using Answer = std::function<bool(uint64_t generation, size_t index, const QImage* picture)>;

    FramePictureLoader() = default;
    ~FramePictureLoader();
    FramePictureLoader(const FramePictureLoader&) = delete;
    FramePictureLoader& operator=(const FramePictureLoader&) = delete;

    // A new generation; every older one is stopped.
    uint64_t begin() { return ++generation_; }
    void stop() { ++generation_; }
    bool isCurrent(uint64_t generation) const { return generation_.load() == generation; }

    void request(uint64_t generation, const std::string& path,
                 std::vector<platform::media::MediaTime> times, Answer answer);

    // Pictures asked of the generator so far (for the strip's tests and benchmarks).
    uint64_t requestedPictures() const { return requested_.load(); }

private:
    void run(uint64_t generation, const std::string& path,
             const std::vector<platform::media::MediaTime>& times, const Answer& answer);

    std::atomic<uint64_t> generation_{0};
    std::atomic<uint64_t> requested_{0};
    // Worker only.
    std::unique_ptr<platform::media::FrameImageGenerator> generator_;
    std::string openedPath_;
    platform::DispatchQueue queue_{"frame-strip"};  // last: joined first
};

}  // namespace workspace
