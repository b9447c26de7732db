#include "shell/DownloadRun.h"

#include <QUrl>

#include "camera/interface/WiFiInterface.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"

namespace shell {

namespace {

constexpr const char* kKeyFilePathInfo = "FilePathInfo";
constexpr const char* kKeySaveURL = "SaveURL";
constexpr const char* kKeyKeepExisting = "KeepExisting";

}  // namespace

DownloadRun::DownloadRun(DownloadRunHost* host) : host_(host) {}

void DownloadRun::request(const platform::Value& downloadData) {
    const platform::Value::Array* records = downloadData.array();
    if (records == nullptr || records->empty()) {
        return;
    }
    const bool wasBusy = busy();
    if (!wasBusy) {
        queue_.clear();
    }
    for (const platform::Value& record : *records) {
        if (const platform::Dictionary* d = record.dictionary()) {
            queue_.push_back(*d);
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

void DownloadRun::execWifiDownload() {
    if (queue_.empty()) {
        return;
    }
    const platform::Dictionary record = queue_.front();
    queue_.pop_front();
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
    if (record.get(kKeyKeepExisting).toBool()) {
        file.set(WiFiKeepExistingFileKey, true);
    }
    current_ = host_->fetchFile(_pathDownloading, file);
    if (current_ == 0) {
        fail();  // no camera link to fetch from
    }
}

void DownloadRun::progress(uint64_t transfer, uint64_t received, uint64_t total) {
    if (transfer != current_ || current_ == 0 || total == 0 || !host_->hasPanel()) {
        return;
    }
    host_->setPanelProgress(static_cast<double>(received) / static_cast<double>(total));
}

void DownloadRun::finished(uint64_t transfer, WiFiFileOutcome outcome) {
    if (transfer != current_ || current_ == 0) {
        return;
    }
    current_ = 0;
    switch (outcome) {
        case WiFiFileOutcome::Completed:
            if (host_->hasPanel()) {
                host_->setPanelComplete();
            }
            scheduleNext();
            break;
        case WiFiFileOutcome::Failed:
            fail();
            break;
        case WiFiFileOutcome::Cancelled:
            // Cancelled from elsewhere than the panel: the run ends as after a cancel.
            queue_.clear();
            ++generation_;
            break;
    }
}

void DownloadRun::scheduleNext() {
    if (queue_.empty()) {
        return;
    }
    nextScheduled_ = true;
    const uint64_t generation = generation_;
    platform::MainQueue::after(kGap, [this, generation, life = std::weak_ptr<int>(life_)] {
        if (life.expired() || generation != generation_) {
            return;
        }
        nextScheduled_ = false;
        execWifiDownload();
    });
}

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
        current_ = 0;
    }
    queue_.clear();
    ++generation_;
    nextScheduled_ = false;
    host_->closePanel();
}

}  // namespace shell
