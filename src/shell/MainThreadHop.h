#pragma once
// Runs an observer's view work on the main thread: at once when called there, otherwise queued
// through MainQueue for as long as the receiving object lives.

#include <QObject>
#include <QPointer>

#include <utility>

#include "platform/MainQueue.h"

namespace shell {

template <class T, class F>
void onMainThread(T* receiver, F work) {
    if (platform::MainQueue::isMainThread()) {
        work(receiver);
        return;
    }
    platform::MainQueue::async([guard = QPointer<T>(receiver), work = std::move(work)]() mutable {
        if (guard) {
            work(guard.data());
        }
    });
}

}  // namespace shell
