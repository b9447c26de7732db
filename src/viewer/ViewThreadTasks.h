#pragma once
// Steps handed to the thread a QObject lives on. Any thread may call run(): on that thread the
// step runs at once, from others it waits in a queue of ours under a std::mutex and Qt carries
// only a by-name call of runNext(), so nothing of ours travels inside a Qt event (Qt's own locks
// are invisible to ThreadSanitizer). One call per step keeps the order of Qt's posted events, so
// steps from one thread run in the order they were handed over. Steps still waiting when the
// object goes are dropped, never run.
// Thread-safe; destroy it on its own thread, once no other thread calls run() any more.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace viewer {

class ViewThreadTasks final : public QObject {
    Q_OBJECT

public:
    using Step = std::function<void()>;

    // The tasks live on the parent's thread and go with it.
    explicit ViewThreadTasks(QObject* parent);
    ~ViewThreadTasks() override;

    void run(Step step);

    Q_INVOKABLE void runNext();

private:
    std::mutex mutex_;
    std::deque<Step> steps_;  // guarded by mutex_
};

}  // namespace viewer
