#pragma once
// Runs work for a QObject on the main thread: at once when the caller is already there, else
// queued through MainQueue with a QPointer guard, so an object destroyed in the meantime is not
// touched. Callable from any thread.

#include <QPointer>

#include <utility>

#include "platform/MainQueue.h"

namespace kit {

template <class T, class F>
void runOnMainThread(T* self, F work) {
    if (platform::MainQueue::isMainThread()) {
        work(self);
        return;
    }
    platform::MainQueue::async([guard = QPointer<T>(self), work = std::move(work)]() mutable {
        if (guard) {
            work(guard.data());
        }
    });
}

}  // namespace kit
