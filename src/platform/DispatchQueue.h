#pragma once
// A serial, labelled work queue on its own thread: tasks run one at a time in the order they
// become due (submission order for async, deadline order for after).
// Thread-safe. Shutdown order: stop accepting, run the tasks already queued and due, drop the
// delayed ones not yet due, join the thread. The destructor shuts down.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class DispatchQueue {
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    explicit DispatchQueue(std::string label);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }

    // Each answers false once the queue is shut down (the task is then not run).
    bool async(Task task);
    bool after(std::chrono::milliseconds delay, Task task);
    // Runs the task on the queue and waits for it; runs inline when called from the queue itself.
    bool sync(const Task& task);

    // True on this queue's own thread.
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }
    void shutdown();

private:
    void run();

    const std::string label_;
    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::pair<Clock::time_point, uint64_t>, Task> tasks_;
    uint64_t nextSequence_ = 0;
    bool stopping_ = false;

    std::thread worker_;  // last: started after every member above exists
};

}  // namespace platform
