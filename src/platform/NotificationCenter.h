#pragma once
// Posts named notifications to the observers registered for them, synchronously on the posting
// thread and in the order the observers were added.
// Thread-safe. Removing an observer (destroying its token) is safe during a post; once the token
// is gone its callback is never entered again, and removal waits for a call running on another
// thread to return.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"

namespace platform {

struct Notification {
    std::string_view name;
    const void* object = nullptr;  // the sender, or null
    const Dictionary& userInfo;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;
    struct Observer;

    // Unregisters its observer when destroyed or reset. Move-only; keep it as a last member.
    class Token {
    public:
        Token() = default;
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { reset(); }
        void reset();
        explicit operator bool() const { return static_cast<bool>(observer_); }

    private:
        friend class NotificationCenter;
        Token(std::weak_ptr<NotificationCenter*> center, std::shared_ptr<Observer> observer)
            : center_(std::move(center)), observer_(std::move(observer)) {}
        std::weak_ptr<NotificationCenter*> center_;
        std::shared_ptr<Observer> observer_;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; a null sender observes every sender.
    [[nodiscard]] Token addObserver(std::string_view name, const void* sender, Callback callback);
    void post(std::string_view name, const void* object = nullptr,
              const Dictionary& userInfo = Dictionary());

private:
    void remove(const std::shared_ptr<Observer>& observer);

    std::shared_ptr<NotificationCenter*> self_;  // tokens hold it weakly
    std::mutex mutex_;                           // guards observers_
    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace platform
