#pragma once
// The main thread's queue. Core code reaches the main thread only through it. The application
// binds it to its event loop with setExecutor; without one, tasks wait in a built-in queue that
// the owner of the main thread runs with drain() or runFor() (so core tests need no event loop).
// Thread-safe.

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class MainQueue {
public:
    using Task = std::function<void()>;

    class Executor {
    public:
        virtual ~Executor() = default;
        virtual void post(Task task, std::chrono::milliseconds delay) = 0;
        virtual bool isMainThread() const = 0;
    };

    static void async(Task task);
    static void after(std::chrono::milliseconds delay, Task task);
    // Runs the task on the main thread and waits; inline when already there.
    static void sync(const Task& task);
    static bool isMainThread();

    // Null restores the built-in queue.
    static void setExecutor(std::shared_ptr<Executor> executor);

    // Built-in queue only: the calling thread becomes the main thread and runs every task that is
    // due now (drain) or that falls due within the given time (runFor). Answers how many ran.
    static size_t drain();
    static size_t runFor(std::chrono::milliseconds duration);
};

}  // namespace platform
