#pragma once
// Stands in for the shell's recording observer where no shell runs (tools, page tests): follows
// "MyViewerOSDRecording" from any sender and keeps whether tab switching would be blocked, with
// every report in order. Main thread only (the overlay posts there).

#include <vector>

#include "kit/ViewerNotifications.h"
#include "platform/NotificationCenter.h"

namespace kit {

class ViewerRecordingStandIn {
public:
    ViewerRecordingStandIn()
        : token_(platform::NotificationCenter::defaultCenter().addObserver(
              MSG_MyViewerOSDRecording, nullptr, [this](const platform::Notification& n) {
                  const bool on = n.userInfo.get(kKeyRecording).toBool();
                  reports_.push_back(on);
                  blocked_ = on;
              })) {}

    // Tab switching is blocked between a YES and the matching NO.
    bool isBlocked() const { return blocked_; }
    const std::vector<bool>& reports() const { return reports_; }

private:
    bool blocked_ = false;
    std::vector<bool> reports_;
    platform::NotificationCenter::Token token_;  // last: the observer uses the fields above
};

}  // namespace kit
