#pragma once
// Downloads camera files one at a time: the records of a request in order, each next one
// started 0.5 s after the previous one completed (a main-queue delay). Only the transfer it
// started last counts: a result or progress of another id is ignored, a cancel is not a
// success, a progress with a total of 0 is ignored. A request while a run is busy appends its
// records. The link writes to a temporary file renamed over the target only when complete,
// so nothing here deletes a file: what stands at a target is the user's own or a whole
// download. A record with "KeepExisting" true (a name chosen as free) never replaces a file:
// its target is reserved against every queued and running download, and when that name is
// taken (on disk or by another download) it moves to the next free "name(k)" of the camera
// file's name, also when the user saves a file there before or while it is fetched (the file
// is then fetched once more under the free name) and the run goes on. Only a target
// chosen in a save panel (no "KeepExisting") may replace a file. Targets must be local file
// URLs. Main thread only.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "camera/interface/WiFiFileOutcome.h"
#include "platform/Value.h"
#include "shell/DownloadRunHost.h"

namespace shell {

class DownloadRun {
public:
    static constexpr std::chrono::milliseconds kGap{500};

    explicit DownloadRun(DownloadRunHost* host);
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    // "MyWiFiDownload" with its "DownloadData".
    void request(const platform::Value& downloadData);
    // "MyWiFiDownloadCancel".
    void cancel();
    void progress(uint64_t transfer, uint64_t received, uint64_t total);
    void finished(uint64_t transfer, WiFiFileOutcome outcome);

    bool busy() const { return current_ != 0 || nextScheduled_; }
    size_t queued() const { return queue_.size(); }
    uint64_t currentTransfer() const { return current_; }
    const std::string& pathDownloading() const { return _pathDownloading; }

private:
    void execWifiDownload();
    // The canonical target paths of the queued records and of the running download.
    std::set<std::string> reservedTargets() const;
    // Moves a free-name record off a taken target; false when no free name is left for it.
    static bool placeTarget(platform::Dictionary& record, std::set<std::string>& reserved);
    void fail();
    // After a failed transfer: true when the user's file took the free name and the record
    // waits first in the queue under the next free one.
    bool moveOffTakenTarget();
    void scheduleNext();

    DownloadRunHost* host_;
    std::deque<platform::Dictionary> queue_;  // _arrayLdData
    std::string _pathDownloading;
    platform::Dictionary running_;  // the record in transfer
    uint64_t current_ = 0;
    bool nextScheduled_ = false;
    uint64_t generation_ = 0;  // a cancel or a failure ends a scheduled start
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace shell
