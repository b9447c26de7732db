#pragma once
// Waiting in the upload tests that run under Qt, with the main queue bound to Qt's event loop.

#include <QCoreApplication>

#include <chrono>
#include <functional>

#include "platform/WaitScale.h"

namespace snstest {

inline bool pumpUntil(const std::function<bool()>& done) {
    const auto until =
        std::chrono::steady_clock::now() + platform::scaledWait(std::chrono::seconds(20));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace snstest
