#include "viewer/ViewThreadTasks.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

namespace viewer {

ViewThreadTasks::ViewThreadTasks(QObject* parent) : QObject(parent) {}

ViewThreadTasks::~ViewThreadTasks() {
    // Qt drops our pending calls with the object; the steps they would have run go here.
    std::deque<Step> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(steps_);
}

void ViewThreadTasks::run(Step step) {
    if (QThread::currentThread() == thread()) {
        step();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        steps_.push_back(std::move(step));
    }
    QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void ViewThreadTasks::runNext() {
    Step next;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (steps_.empty()) {
            return;
        }
        next = std::move(steps_.front());
        steps_.pop_front();
    }
    next();
}

}  // namespace viewer
