#pragma once
// View timers on a clock that the test moves: advance() runs every tick that falls due, in time
// order, and a tick may stop or start timers (its own too).

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "viewer/ViewTimerSource.h"

namespace viewertest {

class ManualViewTimers : public viewer::ViewTimerSource {
public:
    using Clock = std::chrono::microseconds;

    std::unique_ptr<Timer> startRepeating(Interval interval, std::function<void()> tick) override {
        auto entry = std::make_shared<Entry>();
        entry->interval = interval;
        entry->due = now_ + interval;
        entry->tick = std::move(tick);
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Moves the clock on by step, running the ticks due on the way.
    void advance(Clock step) {
        const Clock end = now_ + step;
        for (;;) {
            std::erase_if(entries_, [](const auto& e) { return !e->running; });
            auto next =
                std::min_element(entries_.begin(), entries_.end(),
                                 [](const auto& a, const auto& b) { return a->due < b->due; });
            if (next == entries_.end() || (*next)->due > end) {
                break;
            }
            const std::shared_ptr<Entry> entry = *next;
            now_ = entry->due;
            entry->due += entry->interval;
            entry->tick();
        }
        now_ = end;
    }
    Clock now() const { return now_; }
    int running() const {
        return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                              [](const auto& e) { return e->running; }));
    }

private:
    struct Entry {
        Interval interval{0};
        Clock due{0};
        std::function<void()> tick;
        bool running = true;
    };
    class Handle : public Timer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        ~Handle() override { entry_->running = false; }

    private:
        std::shared_ptr<Entry> entry_;
    };

    Clock now_{0};
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace viewertest
