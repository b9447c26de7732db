/*
 * Runs one copy at a time on its own thread and keeps the outcome under mutex_, so other threads
 * can poll or cancel it. start ends the previous run, publishes the new job as Running and only
 * then launches the thread, which records the final status when the copy returns.
 */
#include "media/MovieTrimJob.h"

#include "platform/Log.h"

namespace media {

void MovieTrimJob::start(const std::string& source, const std::string& path,
                         platform::media::MediaTime start, platform::media::MediaTime length) {
    cancelAndWait();
    auto job = std::make_shared<CameraMovieCopy>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        trim_ = job;
        status_ = Status::Running;
    }
    thread_ = std::thread([this, job, source, path, start, length] {
        // The mutex is taken only after the copy returns, so progress and cancel are not held up
        // by it.
        const platform::Status st = job->trim(source, path, start, length);
        std::lock_guard<std::mutex> lock(mutex_);
        if (st.ok()) {
            // This also replaces a Cancelled that came too late to stop the copy.
            status_ = Status::Completed;
        } else {
            platform::Log::format("export session error: %s", st.message().c_str());
            status_ = job->isCancelled() ? Status::Cancelled : Status::Failed;
        }
    });
}

float MovieTrimJob::progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!trim_) {
        return kNone;
    }
    switch (status_) {
        case Status::Completed:
            return 1.0f;
        case Status::Failed:
            return kNone;
        case Status::Cancelled:
            return kCancelled;
        case Status::Running:
            break;
    }
    const float p = trim_->progress();
    // Capped so that 1 means recorded success: 0.995 becomes 0.99.
    return p >= 0.99f ? 0.99f : p;
}

void MovieTrimJob::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (trim_) {
        trim_->cancel();
        if (status_ == Status::Running) {
            status_ = Status::Cancelled;
        }
    }
}

void MovieTrimJob::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void MovieTrimJob::cancelAndWait() {
    if (thread_.joinable()) {
        cancel();
        thread_.join();
    }
}

}  // namespace media
