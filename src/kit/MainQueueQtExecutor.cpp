#include "kit/MainQueueQtExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace kit {

namespace {

// The tasks wait in a queue of ours under a std::mutex, and Qt only carries a call of the drain
// object's slot by name: Qt hands its events over with locks ThreadSanitizer cannot see, so nothing
// made by our code may travel inside one. One call per task keeps the order of Qt's posted events.
class MainQueueDrain final : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void runNext();
};

struct Pending {
    std::mutex mutex;
    std::deque<std::pair<platform::MainQueue::Task, int>> tasks;
    MainQueueDrain* drain = nullptr;  // lives on the main thread until the application ends
};

Pending& pending() {
    static Pending* const queue = new Pending;  // outlives the events of the last application
    return *queue;
}

// Tasks whose calls went with their application object can never run.
void dropPending() {
    std::deque<std::pair<platform::MainQueue::Task, int>> gone;
    MainQueueDrain* drain = nullptr;
    {
        std::lock_guard<std::mutex> lock(pending().mutex);
        gone.swap(pending().tasks);
        std::swap(drain, pending().drain);
    }
    delete drain;
}

void MainQueueDrain::runNext() {
    std::pair<platform::MainQueue::Task, int> next;
    {
        std::lock_guard<std::mutex> lock(pending().mutex);
        if (pending().tasks.empty()) {
            return;
        }
        next = std::move(pending().tasks.front());
        pending().tasks.pop_front();
    }
    if (next.second == 0) {
        next.first();
    } else {
        QTimer::singleShot(next.second, this, std::move(next.first));
    }
}

// Under the queue's lock: the drain of the running application, made on first use.
MainQueueDrain* drainLocked() {
    Pending& queue = pending();
    QCoreApplication* app = QCoreApplication::instance();
    if (queue.drain == nullptr && app != nullptr) {
        queue.drain = new MainQueueDrain;
        queue.drain->moveToThread(app->thread());
        qAddPostRoutine(dropPending);
    }
    return queue.drain;
}

}  // namespace

void MainQueueQtExecutor::bind() {
    {
        // Made here, on the main thread, so Qt's delivery to it reads an object of its own thread.
        std::lock_guard<std::mutex> lock(pending().mutex);
        drainLocked();
    }
    platform::MainQueue::setExecutor(std::make_shared<MainQueueQtExecutor>());
}

void MainQueueQtExecutor::unbind() {
    platform::MainQueue::setExecutor(nullptr);
}

void MainQueueQtExecutor::post(platform::MainQueue::Task task, std::chrono::milliseconds delay) {
    const int delayMs =
        static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, delay.count()));
    std::lock_guard<std::mutex> lock(pending().mutex);
    MainQueueDrain* drain = drainLocked();
    if (drain == nullptr) {
        return;  // no event loop any more: the task can never run
    }
    pending().tasks.emplace_back(std::move(task), delayMs);
    // The timer is made on the main thread, so it needs no event loop on the posting thread.
    QMetaObject::invokeMethod(drain, "runNext", Qt::QueuedConnection);
}

bool MainQueueQtExecutor::isMainThread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace kit

#include "MainQueueQtExecutor.moc"
