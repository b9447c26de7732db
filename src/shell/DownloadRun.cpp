/*
 * Fetches a list of camera files one at a time, each to its own local target. request() gives
 * every record a target and queues it, execWifiDownload() starts the front one, and finished()
 * either schedules the next after a short gap or ends the run. Records that must keep existing
 * files are moved to free names when queued, again just before their fetch, and once more if the
 * fetch fails because the name was taken meanwhile. The transfer id in current_ and the
 * generation_ counter make late reports and outdated timers harmless to a newer run.
 */
#include "shell/DownloadRun.h"

#include <QUrl>

#include <filesystem>
#include <optional>
#include <system_error>

#include "browser/FreeFileName.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/QFURL.h"
#include "camera/interface/WiFiInterface.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"

namespace shell {

namespace {

constexpr const char* kKeyFilePathInfo = "FilePathInfo";
constexpr const char* kKeySaveURL = "SaveURL";
constexpr const char* kKeyKeepExisting = "KeepExisting";
// Ours: the record already moved once off a name the user took during its transfer.
constexpr const char* kKeyMovedOnce = "DownloadRunMovedOnce";

// The error_code overload does not throw on a failed lookup; such a path reads as not taken.
bool pathTaken(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The local path a record targets, made canonical so that two spellings of one file match;
// none for a target that is not a local file.
std::optional<std::filesystem::path> targetPath(const platform::Dictionary& record) {
    const QUrl url(QString::fromStdString(record.get(kKeySaveURL).toString()));
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
        return std::nullopt;
    }
    std::error_code error;
    // The weak form is needed because the target file usually does not exist yet. For example,
    // /pics/./A.JPG and /pics/A.JPG both become /pics/A.JPG.
    std::filesystem::path path =
        std::filesystem::weakly_canonical(url.toLocalFile().toStdString(), error);
    if (error) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

DownloadRun::DownloadRun(DownloadRunHost* host) : host_(host) {}

// Starts a run, or adds to one in progress. Entries that are not dictionaries, and records for
// which no free name is left, are skipped without stopping the others.
void DownloadRun::request(const platform::Value& downloadData) {
    const platform::Value::Array* records = downloadData.array();
    if (records == nullptr || records->empty()) {
        return;
    }
    // Asked before the queue changes, since the answer decides both whether old entries are
    // cleared and whether a fetch is started below. Starting one during a run would overwrite
    // current_ and lose track of the transfer under way.
    const bool wasBusy = busy();
    if (!wasBusy) {
        queue_.clear();
    }
    // placeTarget adds each chosen path to this set, so two records in one request that want the
    // same free name end up with different ones.
    std::set<std::string> reserved = reservedTargets();
    for (const platform::Value& record : *records) {
        if (const platform::Dictionary* d = record.dictionary()) {
            platform::Dictionary placed = *d;
            if (placeTarget(placed, reserved)) {
                queue_.push_back(std::move(placed));
            }
        }
    }
    if (wasBusy || queue_.empty()) {
        return;
    }
    if (!host_->hasPanel()) {
        host_->makePanel();
    }
    execWifiDownload();
}

// Names promised to files that may not be on disk yet: the queued targets plus the one being
// fetched, which has already left the queue.
std::set<std::string> DownloadRun::reservedTargets() const {
    std::set<std::string> reserved;
    for (const platform::Dictionary& record : queue_) {
        if (const std::optional<std::filesystem::path> path = targetPath(record)) {
            reserved.insert(path->string());
        }
    }
    if (current_ != 0 && !_pathDownloading.empty()) {
        std::error_code error;
        reserved.insert(std::filesystem::weakly_canonical(_pathDownloading, error).string());
    }
    return reserved;
}

// Settles where a record will be saved and reserves that path. Returns false only when no free
// name can be found. A target that is not a local file also returns true, and execWifiDownload()
// then refuses it and ends the run.
bool DownloadRun::placeTarget(platform::Dictionary& record, std::set<std::string>& reserved) {
    const std::optional<std::filesystem::path> path = targetPath(record);
    if (!path) {
        return true;  // refused when its turn comes
    }
    if (!record.get(kKeyKeepExisting).toBool()) {
        reserved.insert(path->string());  // the user's own choice stands
        return true;
    }
    const std::filesystem::path folder = path->parent_path();
    const std::string name = path->filename().string();
    std::optional<std::filesystem::path> free = FreeFileName::inFolder(folder, name, reserved);
    if (free && *free != *path) {
        // Numbered again from the camera's own name, not from a name already numbered.
        const platform::Dictionary* info = record.get(kKeyFilePathInfo).dictionary();
        const std::string cameraName =
            info != nullptr ? QFURL::lastPathComponent(info->get(QFFileInfoPathKey).toString())
                            : std::string();
        if (!cameraName.empty()) {
            // Without a camera name, or with no free name derived from it, the first free name
            // found stands.
            if (std::optional<std::filesystem::path> numbered =
                    FreeFileName::inFolder(folder, cameraName, reserved)) {
                free = numbered;
            }
        }
    }
    if (!free) {
        platform::Log::line("download: no free name left for a camera file");
        return false;
    }
    if (*free != *path) {
        record.set(kKeySaveURL, QFURL::fileURL(free->string()).toString());
    }
    reserved.insert(free->string());
    return true;
}

void DownloadRun::execWifiDownload() {
    if (queue_.empty()) {
        return;
    }
    platform::Dictionary record = queue_.front();
    // Removed before reservedTargets() is asked below; otherwise the record's own target would
    // count as taken by itself.
    queue_.pop_front();
    // A file the user saved at this free name since it was chosen: the next free name.
    if (record.get(kKeyKeepExisting).toBool()) {
        const std::optional<std::filesystem::path> path = targetPath(record);
        std::set<std::string> reserved = reservedTargets();
        if (path && pathTaken(*path) && !placeTarget(record, reserved)) {
            fail();
            return;
        }
    }
    // Kept so that moveOffTakenTarget() can queue the same record again if this fetch fails.
    running_ = record;
    const QUrl url(QString::fromStdString(record.get(kKeySaveURL).toString()));
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
        platform::Log::line("download: refused a target that is not a local file");
        fail();
        return;
    }
    _pathDownloading = url.toLocalFile().toStdString();
    platform::Log::format("saveString=%s", _pathDownloading.c_str());
    if (host_->hasPanel()) {
        host_->showDownloadPanel(url.fileName());
    }
    const platform::Dictionary* info = record.get(kKeyFilePathInfo).dictionary();
    platform::Dictionary file = info != nullptr ? *info : platform::Dictionary();
    // Passes the rule on to the link, which then fails the download instead of replacing a file
    // that turns up at the target.
    if (record.get(kKeyKeepExisting).toBool()) {
        file.set(WiFiKeepExistingFileKey, true);
    }
    current_ = host_->fetchFile(_pathDownloading, file);
    if (current_ == 0) {
        fail();  // no camera link to fetch from
    }
}

void DownloadRun::progress(uint64_t transfer, uint64_t received, uint64_t total) {
    // Ignores reports from an earlier transfer, and a zero total, which would divide by zero. With
    // 512 of 2048 bytes received the panel gets 0.25.
    if (transfer != current_ || current_ == 0 || total == 0 || !host_->hasPanel()) {
        return;
    }
    host_->setPanelProgress(static_cast<double>(received) / static_cast<double>(total));
}

void DownloadRun::finished(uint64_t transfer, WiFiFileOutcome outcome) {
    if (transfer != current_ || current_ == 0) {
        return;
    }
    // Cleared before the outcome is handled, so reservedTargets() no longer counts the ended
    // transfer and a repeated report for it is ignored.
    current_ = 0;
    switch (outcome) {
        case WiFiFileOutcome::Completed:
            if (host_->hasPanel()) {
                host_->setPanelComplete();
            }
            scheduleNext();
            break;
        case WiFiFileOutcome::Failed:
            if (moveOffTakenTarget()) {
                scheduleNext();
            } else {
                fail();
            }
            break;
        case WiFiFileOutcome::Cancelled:
            // Cancelled from elsewhere than the panel: the run ends as after a cancel.
            queue_.clear();
            ++generation_;
            break;
    }
}

bool DownloadRun::moveOffTakenTarget() {
    // The link keeps a file that appeared at a free name while the body came and fails the
    // download: that one file is fetched again under the next free name, once.
    if (!running_.get(kKeyKeepExisting).toBool() || running_.get(kKeyMovedOnce).toBool()) {
        return false;
    }
    const std::optional<std::filesystem::path> path = targetPath(running_);
    // A failure with nothing at the target has some other cause, so another name would not help
    // and the run fails.
    if (!path || !pathTaken(*path)) {
        return false;
    }
    platform::Dictionary record = running_;
    std::set<std::string> reserved = reservedTargets();
    if (!placeTarget(record, reserved)) {
        return false;
    }
    // The mark travels with the record into running_ on the next fetch, where a second failure
    // finds it and ends the run. Putting the record at the front retries it before the remaining
    // files.
    record.set(kKeyMovedOnce, true);
    queue_.push_front(std::move(record));
    return true;
}

// With an empty queue the run simply ends and the panel is left as it is.
void DownloadRun::scheduleNext() {
    if (queue_.empty()) {
        return;
    }
    nextScheduled_ = true;
    const uint64_t generation = generation_;
    // The generation is copied so that a timer from an ended run does nothing. If it was set at
    // generation 3 and a cancel made it 4, the timer returns even when a new run has begun, which
    // prevents two fetches at once. The life test comes first because generation_ is read through
    // this.
    platform::MainQueue::after(kGap, [this, generation, life = std::weak_ptr<int>(life_)] {
        if (life.expired() || generation != generation_) {
            return;
        }
        nextScheduled_ = false;
        execWifiDownload();
    });
}

// Ends the whole run, not just one file. The state is reset before the host is called, so a timer
// that fires while the host is warning finds its generation outdated.
void DownloadRun::fail() {
    queue_.clear();
    ++generation_;
    nextScheduled_ = false;
    host_->warnSaveFailed();
    host_->closePanel();
}

void DownloadRun::cancel() {
    if (current_ != 0) {
        host_->cancelFile();
        // With current_ at 0, a late report from the cancelled transfer is ignored by progress()
        // and finished().
        current_ = 0;
    }
    queue_.clear();
    ++generation_;
    nextScheduled_ = false;
    host_->closePanel();
}

}  // namespace shell
