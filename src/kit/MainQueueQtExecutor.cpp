#include "kit/MainQueueQtExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <memory>

namespace kit {

void MainQueueQtExecutor::bind() {
    platform::MainQueue::setExecutor(std::make_shared<MainQueueQtExecutor>());
}

void MainQueueQtExecutor::unbind() {
    platform::MainQueue::setExecutor(nullptr);
}

void MainQueueQtExecutor::post(platform::MainQueue::Task task, std::chrono::milliseconds delay) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;  // no event loop any more: the task can never run
    }
    const int delayMs =
        static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, delay.count()));
    // The timer is made on the main thread, so it needs no event loop on the posting thread.
    QMetaObject::invokeMethod(
        app,
        [app, delayMs, task = std::move(task)]() mutable {
            if (delayMs == 0) {
                task();
            } else {
                QTimer::singleShot(delayMs, app, std::move(task));
            }
        },
        Qt::QueuedConnection);
}

bool MainQueueQtExecutor::isMainThread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace kit
