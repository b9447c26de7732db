#pragma once
// Binds the core's main queue to Qt's event loop: tasks posted from any thread run on the GUI
// thread in the order posted, delayed ones after their delay.
// Thread-safe; construct on the GUI thread after the QApplication exists.

#include <QObject>

#include "platform/MainQueue.h"

class QtMainQueueExecutor final : public platform::MainQueue::Executor {
public:
    explicit QtMainQueueExecutor(QObject* context);

    void post(platform::MainQueue::Task task, std::chrono::milliseconds delay) override;
    bool isMainThread() const override;

private:
    QObject* const context_;  // lives on the GUI thread for the life of the application
};
