/*
 * Keeps observer records in the order they were added and calls the matching ones on the posting
 * thread. A post copies its matches under the center's mutex, then takes each record's own mutex
 * just long enough to check for removal and note the running thread, so callbacks run with neither
 * lock held and may post, add or remove observers. Removal takes the record off the list, marks it
 * and waits until no other thread is inside its callback. The two mutexes are never held together.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <thread>

namespace platform {

// Shared by the list, the token and any post in progress, so the record and its callback outlive
// removal until the last of them lets go.
struct NotificationCenter::Observer {
    std::string name;
    const void* sender = nullptr;
    Callback callback;

    // Guards removed and the record of running calls.
    std::mutex mutex;
    std::condition_variable idle;
    bool removed = false;
    std::vector<std::thread::id> runningOn;  // one entry per call in progress
};

NotificationCenter::Token::Token(Token&& other) noexcept
    : center_(std::move(other.center_)), observer_(std::move(other.observer_)) {}

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        // The observer held so far is unregistered first, which may block while its callback runs
        // on another thread.
        reset();
        center_ = std::move(other.center_);
        observer_ = std::move(other.observer_);
    }
    return *this;
}

void NotificationCenter::Token::reset() {
    if (!observer_) {
        return;
    }
    // The weak pointer expires with the center, so a token that outlives its center just drops its
    // record.
    if (auto center = center_.lock()) {
        (*center)->remove(observer_);
    }
    observer_.reset();
    center_.reset();
}

NotificationCenter::NotificationCenter() : self_(std::make_shared<NotificationCenter*>(this)) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string_view name, const void* sender,
                                                          Callback callback) {
    auto observer = std::make_shared<Observer>();
    observer->name = std::string(name);
    observer->sender = sender;
    observer->callback = std::move(callback);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        observers_.push_back(observer);
    }
    return Token(self_, std::move(observer));
}

void NotificationCenter::remove(const std::shared_ptr<Observer>& observer) {
    {
        // Taken off the list first, so posts that start later no longer find the record; those
        // that have already copied it are stopped by the flag set below.
        std::lock_guard<std::mutex> lock(mutex_);
        observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                         observers_.end());
    }
    std::unique_lock<std::mutex> lock(observer->mutex);
    observer->removed = true;
    // A callback may remove itself; only calls on other threads are waited for.
    const auto me = std::this_thread::get_id();
    // Nested posts can leave several entries for this thread, and waiting for any of them here
    // would never end.
    observer->idle.wait(lock, [&] {
        return std::all_of(observer->runningOn.begin(), observer->runningOn.end(),
                           [&](std::thread::id id) { return id == me; });
    });
}

void NotificationCenter::post(std::string_view name, const void* object,
                              const Dictionary& userInfo) {
    // The usual few observers are taken without allocating (posts run once per frame).
    constexpr size_t kInline = 16;
    // The first 16 matches go here and the 17th onwards into the vector. The array is called
    // first, so the order of registration is kept.
    std::array<std::shared_ptr<Observer>, kInline> inlineMatches;
    size_t inlineCount = 0;
    std::vector<std::shared_ptr<Observer>> moreMatches;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& observer : observers_) {
            if ((observer->name.empty() || observer->name == name) &&
                (observer->sender == nullptr || observer->sender == object)) {
                if (inlineCount < kInline) {
                    inlineMatches[inlineCount++] = observer;
                } else {
                    moreMatches.push_back(observer);
                }
            }
        }
    }
    const Notification notification{name, object, userInfo};
    const auto me = std::this_thread::get_id();
    auto call = [&](const std::shared_ptr<Observer>& observer) {
        {
            std::lock_guard<std::mutex> lock(observer->mutex);
            // The record may have been removed since it was copied. Check and mark happen under
            // the lock that remove takes, so either this call sees the flag and returns, or remove
            // sees the mark and waits.
            if (observer->removed) {
                return;
            }
            observer->runningOn.push_back(me);
        }
        // Clears the running mark even when the callback throws.
        struct RunningMark {
            Observer& observer;
            std::thread::id thread;
            ~RunningMark() {
                {
                    std::lock_guard<std::mutex> lock(observer.mutex);
                    auto& running = observer.runningOn;
                    // Erases a single entry, so when a callback posts again and reaches the same
                    // observer, the outer call's mark remains.
                    running.erase(std::find(running.begin(), running.end(), thread));
                }
                observer.idle.notify_all();
            }
        } mark{*observer, me};
        observer->callback(notification);
    };
    for (size_t i = 0; i < inlineCount; ++i) {
        call(inlineMatches[i]);
    }
    for (const auto& observer : moreMatches) {
        call(observer);
    }
}

}  // namespace platform
