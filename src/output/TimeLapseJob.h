#pragma once
// The merge dialog's Create Video job: camera stills, in list order, become one H.264 MP4 at 30
// frames a second, one still a frame, sized from the first still within the caps of its shape.
// The movie's user data gets room for the camera boxes written afterwards. The movie is written
// to a hidden file beside the target and replaces it only when every still went in: a still that
// does not decode, a failed write or a Stop leaves no movie and any earlier file untouched.
// Thread rule: start and stop on the main thread; the job runs on its own serial queue and reports
// progress and its end on the main queue. Destroying the job stops it and waits for the queue.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DispatchQueue.h"
#include "platform/media/MediaAsset.h"

namespace output {

class TimeLapseJob {
public:
    static constexpr const char* kQueueLabel = "nebiq.timelaps.queue";
    static constexpr int kFramesPerSecond = 30;
    // Codes of the end report; a stopped job reports nothing.
    static constexpr int kWritten = 1;
    static constexpr int kFailed = -1;

    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };

    struct Reports {
        std::function<void(double fraction)> progress;  // stills done / stills
        std::function<void(int code)> finished;         // kWritten or kFailed
    };

    TimeLapseJob();
    ~TimeLapseJob();
    TimeLapseJob(const TimeLapseJob&) = delete;
    TimeLapseJob& operator=(const TimeLapseJob&) = delete;

    // Queues one job and answers at once. The reports run on the main queue and must not rely on
    // the job still existing.
    void imagesToMovieOutput(std::vector<std::string> stills, std::string output, Reports reports);
    // Every job queued so far takes no further still and leaves no movie; it reports nothing
    // more. Jobs queued afterwards run.
    void stop() { stoppedBefore_ = queued_; }

    // The movie size for a first still of width x height: the caps of its shape, then down to
    // even numbers (the encoder's 4:2:0 needs them).
    static Size clipMaxSize(int width, int height);
    // The room in the user data that the camera-box rewrite fills: six items of 32 spaces.
    static std::vector<platform::media::MetadataItem> reservedUserData();

private:
    int run(uint64_t job, const std::vector<std::string>& stills, const std::string& output,
            const Reports& reports);
    bool isStopped(uint64_t job) const { return job < stoppedBefore_; }

    uint64_t queued_ = 0;                         // main thread: the number of jobs queued
    std::atomic<uint64_t> stoppedBefore_{0};      // jobs numbered below this are stopped
    platform::DispatchQueue queue_{kQueueLabel};  // last: joined before the rest goes
};

}  // namespace output
