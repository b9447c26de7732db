#pragma once
// Helpers of the output dialogs' tests: a recorder of the notifications one name carries, and a
// record of the close calls a dialog makes to its delegate.

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/NotificationCenter.h"

namespace outputtest {

// Keeps the user info of every post of one name from any sender, in order (main thread).
class PostRecorder {
public:
    struct Post {
        const void* object;
        platform::Dictionary info;
    };
    explicit PostRecorder(std::string_view name)
        : token_(platform::NotificationCenter::defaultCenter().addObserver(
              name, nullptr, [this](const platform::Notification& n) {
                  posts_.push_back({n.object, n.userInfo});
              })) {}

    const std::vector<Post>& posts() const { return posts_; }
    size_t size() const { return posts_.size(); }
    const platform::Dictionary& last() const { return posts_.back().info; }
    void clear() { posts_.clear(); }

private:
    std::vector<Post> posts_;
    platform::NotificationCenter::Token token_;
};

// What a delegate was told: each close call's flag, and whether the dialog was still shown.
struct CloseCalls {
    void record(const QWidget* panel, bool close) {
        flags.push_back(close);
        stillShown.push_back(panel->isVisible());
    }
    void clear() {
        flags.clear();
        stillShown.clear();
    }
    // Exactly one call, with YES, while the dialog was still open.
    bool onceWhileShown() const {
        return flags == std::vector<bool>{true} && stillShown == std::vector<bool>{true};
    }
    std::vector<bool> flags;
    std::vector<bool> stillShown;
};

// Each button, clicked once, makes exactly one close call with YES, and the dialog stays open.
inline void expectEachClickAsksToClose(
    const std::vector<std::pair<const char*, QAbstractButton*>>& buttons, CloseCalls& calls,
    const QWidget* panel) {
    for (const auto& [name, button] : buttons) {
        SCOPED_TRACE(name);
        calls.clear();
        button->click();
        EXPECT_TRUE(calls.onceWhileShown());
        EXPECT_TRUE(panel->isVisible());
    }
}

}  // namespace outputtest
