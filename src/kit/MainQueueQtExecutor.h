#pragma once
// Binds platform::MainQueue to Qt's event loop: tasks posted from any thread run on the thread of
// the QCoreApplication, in order, after the given delay. Install it once the application object
// exists (bind()), and remove it before the application object goes away (unbind()).
// Thread-safe.

#include <chrono>

#include "platform/MainQueue.h"

namespace kit {

class MainQueueQtExecutor final : public platform::MainQueue::Executor {
public:
    static void bind();
    static void unbind();

    void post(platform::MainQueue::Task task, std::chrono::milliseconds delay) override;
    bool isMainThread() const override;
};

}  // namespace kit
