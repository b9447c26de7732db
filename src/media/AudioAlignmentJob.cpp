/*
 * Runs one alignment at a time on a worker thread: start joins the previous worker, and the new
 * one decodes both files, compares them and posts the result. The posted task holds alive_ weakly,
 * so it can tell whether its job still exists when it runs.
 */
#include "media/AudioAlignmentJob.h"

#include <vector>

#include "media/AudioAlignment.h"
#include "platform/MainQueue.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaTime.h"

namespace media {

namespace {
constexpr double kSearchSeconds = 40.0;
}  // namespace

AudioAlignmentJob::AudioAlignmentJob() : alive_(std::make_shared<bool>(true)) {}

AudioAlignmentJob::~AudioAlignmentJob() {
    // The flag goes before the join, so a result posted while the destructor waits already finds
    // it expired.
    alive_.reset();
    wait();
}

void AudioAlignmentJob::wait() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

AudioAlignmentJob::Result AudioAlignmentJob::align(const std::string& path0,
                                                   const std::string& path1) {
    using platform::media::MediaTime;
    std::vector<int16_t> audio[2];
    int64_t frames[2] = {0, 0};
    const std::string* paths[2] = {&path0, &path1};
    for (int i = 0; i < 2; ++i) {
        platform::media::AudioSampleReader reader;
        if (!reader.open(*paths[i]).ok() ||
            !reader.setTimeRange(MediaTime::zero(), MediaTime::fromSeconds(kSearchSeconds, 1000))
                 .ok()) {
            // A file that cannot be read keeps 0 frames, which shows up as an unusable result, not
            // as an error.
            continue;
        }
        frames[i] = reader.readAll(audio[i]);
        if (reader.channels() != 2) {
            frames[i] = 0;
        }
    }
    // Two blocks are 2 × 1470 = 2940 frames, about 0.067 s; with less in either clip both offsets
    // stay 0.
    const auto minFrames = static_cast<int64_t>(2 * AudioAlignment::kBlockFrames);
    Result result;
    result.usable = frames[0] >= minFrames && frames[1] >= minFrames;
    if (result.usable) {
        const std::pair<int64_t, int64_t> offsets =
            AudioAlignment::align(static_cast<size_t>(frames[0]), audio[0].data(),
                                  static_cast<size_t>(frames[1]), audio[1].data());
        result.blocks0 = offsets.first;
        result.blocks1 = offsets.second;
    }
    return result;
}

void AudioAlignmentJob::start(const std::string& path0, const std::string& path1, Done done) {
    wait();
    std::weak_ptr<bool> weak = alive_;
    worker_ = std::thread([weak, path0, path1, done = std::move(done)] {
        const Result result = align(path0, path1);
        platform::MainQueue::async([weak, done, result] {
            if (weak.lock()) {
                done(result);
            }
        });
    });
}

}  // namespace media
