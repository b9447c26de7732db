#pragma once
// The audio alignment of two clips, on a worker thread of its own: reads the first 40 s of
// sound of both files with readers of its own (so no reader of the player is shared across
// threads), compares their loudness curves and hands the offsets, in loudness blocks, to a
// callback on the main queue. A job being destroyed joins its worker; a result that reaches the
// main queue after the job has gone is dropped.
// Thread rule: start, wait and the destructor on the owner's thread; the callback on the main
// queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace media {

class AudioAlignmentJob {
public:
    struct Result {
        bool usable = false;  // both clips had enough sound
        int64_t blocks0 = 0;  // start offsets of slot 0 and 1 in blocks of 1/30 s
        int64_t blocks1 = 0;
    };
    using Done = std::function<void(const Result&)>;

    AudioAlignmentJob();
    ~AudioAlignmentJob();
    AudioAlignmentJob(const AudioAlignmentJob&) = delete;
    AudioAlignmentJob& operator=(const AudioAlignmentJob&) = delete;

    // A second start waits for the first to finish.
    void start(const std::string& path0, const std::string& path1, Done done);
    // Waits for the worker (its result is then on the main queue).
    void wait();

    static Result align(const std::string& path0, const std::string& path1);

private:
    std::shared_ptr<bool> alive_;  // the main-queue tasks hold it weakly
    std::thread worker_;
};

}  // namespace media
