#pragma once
// The player's notifications that the preview pane and its overlay both follow: a file opened
// in a slot, the timeline changed, a frame delivered, a slot reached its end. Opening, frames
// and ends are handed over on the posting thread with their values read; timeline changes run
// on the main thread (at once there, else queued) while the owner lives.
// Thread rule: made on the main thread; the handlers run as said above.

#include <QObject>

#include <functional>
#include <vector>

#include "platform/NotificationCenter.h"

namespace workspace {

struct PreviewPlayerHandlers {
    std::function<void(int slot)> open;
    std::function<void()> update;
    std::function<void(double seconds)> display;
    std::function<void(int slot, double current)> end;
};

std::vector<platform::NotificationCenter::Token> observePreviewPlayer(QObject* owner,
                                                                      PreviewPlayerHandlers h);

}  // namespace workspace
