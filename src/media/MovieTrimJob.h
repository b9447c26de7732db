#pragma once
// The player's pass-through trim: one copy of a time range of a movie into a new file on a
// thread of its own, with its progress, cancellation and outcome. A new trim cancels and joins
// the one before; the job's owner joins the last one when it goes.
// Thread rule: start, wait and the destructor from one thread (the player's main thread);
// progress and cancel from any thread.

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/CameraMovieCopy.h"
#include "platform/media/MediaTime.h"

namespace media {

class MovieTrimJob {
public:
    // progress() answers.
    static constexpr float kNone = -1.0f;  // no trim, or it failed
    static constexpr float kCancelled = -2.0f;

    MovieTrimJob() = default;
    ~MovieTrimJob() { cancelAndWait(); }
    MovieTrimJob(const MovieTrimJob&) = delete;
    MovieTrimJob& operator=(const MovieTrimJob&) = delete;

    void start(const std::string& source, const std::string& path, platform::media::MediaTime start,
               platform::media::MediaTime length);
    // 0 to 0.99 while it runs, 1 once written, or kNone or kCancelled.
    float progress() const;
    void cancel();
    void wait();
    void cancelAndWait();

private:
    enum class Status { Running, Completed, Failed, Cancelled };

    mutable std::mutex mutex_;  // guards trim_ and status_
    std::shared_ptr<CameraMovieCopy> trim_;
    Status status_ = Status::Failed;
    std::thread thread_;  // the starting thread only
};

}  // namespace media
