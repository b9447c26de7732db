/*
 * Flips the flag through a hop to the main thread, so toggles and reads happen on one thread.
 */
#include "kit/FullScreenFlag.h"

#include "kit/KitNotifications.h"
#include "kit/MainThreadHop.h"

namespace kit {

FullScreenFlag::FullScreenFlag(QObject* parent) : QObject(parent) {
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        MSG_WindowFull, nullptr, [this](const platform::Notification&) {
            runOnMainThread(this, [](FullScreenFlag* self) { self->toggle(); });
        });
}

}  // namespace kit
