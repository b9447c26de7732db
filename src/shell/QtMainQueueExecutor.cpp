/*
 * Hands tasks to the event loop of the context object's thread, either directly or through a timer
 * started there.
 */
#include "shell/QtMainQueueExecutor.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

QtMainQueueExecutor::QtMainQueueExecutor(QObject* context) : context_(context) {}

void QtMainQueueExecutor::post(platform::MainQueue::Task task, std::chrono::milliseconds delay) {
    // Zero and negative delays skip the timer. The call is still queued, so post() returns before
    // the task runs, even when called on the GUI thread.
    if (delay.count() <= 0) {
        QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
        return;
    }
    // A timer must start on the GUI thread; hop there first.
    QMetaObject::invokeMethod(
        context_,
        [context = context_, delay, task = std::move(task)]() mutable {
            // The delay counts from this hop, not from post(), so a busy event loop adds to it.
            QTimer::singleShot(delay, context, std::move(task));
        },
        Qt::QueuedConnection);
}

bool QtMainQueueExecutor::isMainThread() const {
    return QThread::currentThread() == context_->thread();
}
