/*
 * Saves slot 0's movie range or still through a hidden file that takes the chosen name only at the
 * end. For a movie, save starts the player's trim and a worker thread that polls it, edits the
 * metadata and posts finish to the main queue, where the rename and the closing callbacks happen.
 * A still is copied within the call itself. The state of one trim lives in a shared Run: dropping
 * run_ is what makes tasks still queued for it do nothing.
 */
#include "viewer/TrimCopyController.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "kit/MySystemUtil.h"
#include "media/AtomYoutube.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/OutputFileName.h"
#include "platform/FileURL.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"

namespace viewer {

namespace fs = std::filesystem;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr const char* kOperation = "Trim";

// The error_code overload does not throw, and a file that is already gone is no error.
void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// "/v/clip.mp4" becomes "/v/.clip.partial.mp4". Staying in the target's folder lets the final step
// be a rename rather than a second copy, and the extension is kept.
std::string hiddenPartialPath(const fs::path& target) {
    return (target.parent_path() /
            ("." + target.stem().string() + ".partial" + target.extension().string()))
        .string();
}

// Same file by device and inode where both exist, else by the normalised absolute spelling.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Comparing by identity also catches links and different spellings of one file. A new target
    // does not exist yet, so then only the paths can be compared.
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        return fs::equivalent(a, b, ec) && !ec;
    }
    return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
}

// An unreadable size counts as 0, which leaves the caller's fixed minimum in force.
double fileBytes(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0.0 : static_cast<double>(size);
}

}  // namespace

// What the worker needs of slot 0, read on the main thread when the trim starts.
struct TrimCopyController::Run {
    std::string target;
    std::string partial;
    uint64_t frameDuration = 0;
    bool twoToOne = false;
    bool dualFisheye = false;
    std::vector<uint8_t> pose;
    int64_t poseFrames = 0;
    double fps = 0.0;
    double start = 0.0;
    double end = 0.0;

    // Set on the main thread by stop() and read by the worker, hence atomic.
    std::atomic<bool> cancelled{false};
    bool failed = false;  // written by the worker before it posts finish()
    std::mutex mutex;     // with wake, lets Stop cut the poll interval short
    std::condition_variable wake;
};

TrimCopyController::TrimCopyController(media::MyAVPlayer& player, const void* sender,
                                       Callbacks callbacks)
    : player_(player), sender_(sender), callbacks_(std::move(callbacks)) {}

// A thread that is still joinable when destroyed ends the program, so a running trim is stopped
// and joined first. Its queued tasks then find the Run gone and never touch this object.
TrimCopyController::~TrimCopyController() {
    if (run_) {
        stop();
    }
}

std::string TrimCopyController::createOutputURL(const media::MyAVPlayer& player,
                                                const std::string& ext) {
    const std::string open = player.getFileURL(0);
    if (open.empty()) {
        return media::OutputFileName::uniquePath(player.getDefaultFolderPath(), "NewVideo", ext).string();
    }
    const fs::path file(open);
    return media::OutputFileName::uniquePath(file.parent_path(), file.stem().string(), ext)
        .string();
}

TrimCopyController::Start TrimCopyController::save(const std::string& path) {
    // One trim at a time. This refusal is silent, whereas refuses() also reports through
    // saveFailed.
    if (run_ || path.empty()) {
        return Start::Refused;
    }
    return player_.isMovie(0) ? trim(path) : copyStill(path);
}

bool TrimCopyController::refuses(const std::string& path) {
    const std::string source = player_.getFileURL(0);
    // An empty source is not refused here, so copyStill checks for it beforehand. Renaming over
    // the open file would replace the original with its own excerpt.
    if (source.empty() || !sameFile(path, source)) {
        return false;
    }
    platform::Log::format("TrimCopyController: %s is the open file", path.c_str());
    postSaveFailed(path);
    return true;
}

TrimCopyController::Start TrimCopyController::trim(const std::string& path) {
    if (refuses(path)) {
        return Start::Refused;
    }
    const std::string source = player_.getFileURL(0);
    const double duration = player_.getDuration(0);
    const double start = player_.getTrimingStart();
    const double end = player_.getTrimingEnd();
    // The space needed scales with the part kept: 10 s to 25 s of a 60 s movie is 0.25, so a
    // 400,000,000-byte source needs 105,000,000 with the margin. A 10,000,000-byte source would
    // need 2,625,000, so the 5,000,000 minimum applies. An unknown duration counts as the whole
    // file.
    const double fraction = duration > 0.0 ? std::clamp((end - start) / duration, 0.0, 1.0) : 1.0;
    const std::string partial = hiddenPartialPath(path);
    const double needed = std::max(kMovieMinimumSpace, fileBytes(source) * fraction * kSpaceMargin);
    if (kit::MySystemUtil::isDiskFullSize(partial, needed)) {
        if (callbacks_.diskFull) {
            callbacks_.diskFull();
        }
        return Start::DiskFull;
    }

    auto run = std::make_shared<Run>();
    run->target = path;
    run->partial = partial;
    run->frameDuration = player_.getTimeDuration(0);
    run->twoToOne = player_.getWidth(0) == 2 * player_.getHeight(0);
    run->dualFisheye = player_.getVRMode(0) == 2;
    if (auto gyro = player_.getGyroBuffer(0); gyro && gyro->frameCount() > 0) {
        run->pose = gyro->getBulkData();
        run->poseFrames = gyro->frameCount();
    }
    run->fps = player_.getFPS(0);
    run->start = start;
    run->end = end;

    exportURL_ = path;
    // Clears a leftover of an earlier job before the player writes to the same name.
    removeQuietly(partial);
    if (!player_.trimFile(partial)) {
        postSaveFailed(path);
        return Start::Failed;
    }
    if (callbacks_.progress) {
        callbacks_.progress(0.0f);
    }
    // The worker gets its own reference, so the Run outlives run_ being reset until the thread has
    // ended.
    run_ = run;
    worker_ = std::thread([this, run] { poll(run); });
    return Start::Started;
}

void TrimCopyController::poll(const std::shared_ptr<Run>& run) {
    // Tasks hold the Run weakly, so one queued before a Stop cannot report into a later trim.
    const std::weak_ptr<Run> weak = run;
    float p = 0.0f;
    while (p < 1.0f) {
        {
            std::unique_lock<std::mutex> lock(run->mutex);
            run->wake.wait_for(lock, kPollInterval, [&] { return run->cancelled.load(); });
        }
        if (run->cancelled) {
            break;
        }
        p = player_.getExportProgress();
        // Without this exit a trim that failed would never reach 1 and the loop would not end.
        if (p <= media::MyAVPlayer::kTrimNone) {
            run->failed = true;
            break;
        }
        platform::MainQueue::async([this, weak, p] {
            if (auto r = weak.lock(); r && !r->cancelled && callbacks_.progress) {
                // Capped because the metadata and the rename are still to come; a finished copy
                // shows 0.99 until finish() sends 1.0.
                callbacks_.progress(std::min(p, 0.99f));
            }
        });
    }
    if (!run->cancelled && !run->failed) {
        run->failed = !fixMetadata(*run);
    }
    // Posted without waiting: endRun() joins this thread on the main thread, so waiting for that
    // queue here would deadlock.
    platform::MainQueue::async([this, weak] {
        if (auto r = weak.lock()) {
            finish(r);
        }
    });
}

bool TrimCopyController::fixMetadata(const Run& run) const {
    media::AtomYoutube atoms;
    platform::Status status = atoms.modifySTTSTagDuration(run.partial, run.frameDuration);
    if (status.ok()) {
        std::optional<std::vector<uint8_t>> pose;
        // Motion data is written only for 2:1 pictures such as 3840 by 1920 that have gyro frames;
        // others get the version tag alone. Each step runs only if the one before succeeded.
        if (run.twoToOne && run.poseFrames > 0) {
            pose = media::AtomYoutube::makeGyroDataFrameCountFpsStartEnd(
                run.pose, static_cast<uint64_t>(run.poseFrames), run.fps, run.start, run.end);
        }
        status = pose ? atoms.addSverPoseTagTverOpePose(
                            run.partial, media::AtomYoutube::kVersionText, kOperation, *pose)
                      : atoms.addSverTagTverOpe(run.partial, media::AtomYoutube::kVersionText,
                                                kOperation);
    }
    if (status.ok() && run.twoToOne && !run.dualFisheye) {
        status = atoms.addUuidTag(run.partial);
    }
    if (!status.ok()) {
        platform::Log::format("TrimCopyController: metadata of %s: %s", run.partial.c_str(),
                              status.message().c_str());
    }
    return status.ok();
}

// On the main thread once the worker is done with the hidden file.
void TrimCopyController::finish(const std::shared_ptr<Run>& run) {
    // Joining first makes the worker's failed flag final before it is read. It also clears run_,
    // so a callback below may start the next save. The caller's reference keeps the Run alive
    // meanwhile.
    endRun();
    if (run->cancelled) {
        return;
    }
    std::error_code ec;
    if (!run->failed) {
        fs::rename(run->partial, run->target, ec);
    }
    if (run->failed || ec) {
        removeQuietly(run->partial);
        postSaveFailed(run->target);
        return;
    }
    if (callbacks_.progress) {
        callbacks_.progress(1.0f);
    }
    postThumbnail(run->target);
    if (callbacks_.completed) {
        callbacks_.completed(run->target);
    }
}

void TrimCopyController::stop() {
    if (!run_) {
        return;
    }
    // The flag goes up before the player is cancelled, so the worker leaves its loop as cancelled
    // and skips the metadata. An edit already under way is not interrupted; the join waits for it.
    run_->cancelled = true;
    run_->wake.notify_all();
    player_.cancelTrim();
    endRun();
}

// Joins the worker and the player's copy, then drops the hidden file unless it was renamed.
void TrimCopyController::endRun() {
    // Both writers must have ended before the removal, or the hidden file could be written again
    // after it.
    if (worker_.joinable()) {
        worker_.join();
    }
    player_.waitForTrim();
    if (run_ && run_->cancelled) {
        removeQuietly(run_->partial);
    }
    run_.reset();
}

TrimCopyController::Start TrimCopyController::copyStill(const std::string& path) {
    const std::string source = player_.getFileURL(0);
    if (source.empty()) {
        return Start::Refused;
    }
    if (refuses(path)) {
        return Start::Refused;
    }
    const std::string partial = hiddenPartialPath(path);
    if (kit::MySystemUtil::isDiskFullSize(partial, kStillMinimumSpace)) {
        if (callbacks_.diskFull) {
            callbacks_.diskFull();
        }
        return Start::DiskFull;
    }
    exportURL_ = path;
    if (callbacks_.progress) {
        callbacks_.progress(1.0f);
    }
    std::error_code ec;
    // Overwriting is needed because a leftover hidden file would otherwise make the copy fail. The
    // rename shares ec, so one check below covers both steps.
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::rename(partial, path, ec);
    }
    if (ec) {
        platform::Log::format("TrimCopyController: copy to %s: %s", path.c_str(),
                              ec.message().c_str());
        removeQuietly(partial);
        postSaveFailed(path);
        return Start::Failed;
    }
    postThumbnail(path);
    if (callbacks_.completed) {
        callbacks_.completed(path);
    }
    return Start::Completed;
}

void TrimCopyController::postSaveFailed(const std::string& path) {
    if (callbacks_.saveFailed) {
        // Passes the bare name, "clip.mp4" for "/v/clip.mp4".
        callbacks_.saveFailed(fs::path(path).filename().string());
    }
}

void TrimCopyController::postThumbnail(const std::string& path) {
    platform::Dictionary info;
    info.set(media::key::kOutputURL, platform::Value(platform::FileURL::fromPath(path)));
    platform::NotificationCenter::defaultCenter().post(MSG_MyMultiAddThumbnail, sender_, info);
}

}  // namespace viewer
