/*
 * Registers four observers with the default notification center and returns their tokens to the
 * caller, keeping no copy. The lambdas unpack the notification's values, so the handlers get plain
 * numbers.
 */
#include "workspace/PreviewPlayerObservers.h"

#include <QPointer>

#include <utility>

#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "platform/media/MediaTime.h"

namespace workspace {

namespace {

int slotOf(const platform::Notification& n) {
    return static_cast<int>(n.userInfo.get(media::key::kNo).toInt(-1));
}

}  // namespace

// All four handlers must be set: they are called without a test, and an empty std::function
// throws. The struct comes by value so that each handler can be moved into its own observer.
std::vector<platform::NotificationCenter::Token> observePreviewPlayer(QObject* owner,
                                                                      PreviewPlayerHandlers h) {
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<platform::NotificationCenter::Token> tokens;
    tokens.push_back(center.addObserver(
        media::MSG_MyAVPlayerOpen, nullptr,
        [open = std::move(h.open)](const platform::Notification& n) { open(slotOf(n)); }));
    tokens.push_back(
        center.addObserver(media::MSG_MyAVPlayerUpdate, nullptr,
                           [guard = QPointer<QObject>(owner),
                            update = std::move(h.update)](const platform::Notification&) {
                               if (platform::MainQueue::isMainThread()) {
                                   update();
                                   return;
                               }
                               // The owner may be destroyed while the call waits in the queue, so
                               // the guard is tested when the call runs, on the main thread.
                               platform::MainQueue::async([guard, update] {
                                   if (guard) {
                                       update();
                                   }
                               });
                           }));
    tokens.push_back(center.addObserver(
        media::MSG_MyAVPlayerDisplay, nullptr,
        [display = std::move(h.display)](const platform::Notification& n) {
            // A notification whose time cannot be read as a MediaTime is dropped, so display never
            // gets an invented position.
            if (const auto time =
                    n.userInfo.get(media::key::kTime).object<platform::media::MediaTime>()) {
                display(time->seconds());
            }
        }));
    tokens.push_back(center.addObserver(media::MSG_MyAVPlayerEnd, nullptr,
                                        [end = std::move(h.end)](const platform::Notification& n) {
                                            // The fallbacks passed here are slot -1 and position
                                            // 0, so the end is still reported when values cannot
                                            // be read.
                                            end(slotOf(n),
                                                n.userInfo.get(media::key::kCurrent).toDouble(0));
                                        }));
    return tokens;
}

}  // namespace workspace
