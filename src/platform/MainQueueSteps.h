#pragma once
// Steps that must run in order on the main thread with waits between them, where the wait is a
// delay on the main queue, never a sleep: the event loop turns while a step waits. A step added
// while nothing waits runs at once, inside the call that adds it; a step added behind a wait runs
// when the wait is over, after every step queued before it. What a step itself adds comes before
// the steps that were queued behind it, as if the step's code had run straight through.
// Destroying the sequence drops what it still holds. Main thread only.

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class MainQueueSteps {
public:
    using Task = std::function<void()>;

    MainQueueSteps();
    ~MainQueueSteps();
    MainQueueSteps(const MainQueueSteps&) = delete;
    MainQueueSteps& operator=(const MainQueueSteps&) = delete;

    void then(Task task);
    void wait(std::chrono::milliseconds delay);
    // A wait for something to settle that a wait right before it (nothing queued between them)
    // already covers: the two overlap, so the sequence waits only for the longer of them.
    void settle(std::chrono::milliseconds delay);
    // Nothing waiting and nothing queued.
    bool idle() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
