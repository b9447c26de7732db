#pragma once
// Helpers of the output dialogs' tests: a recorder of the notifications one name carries.

#include <string>
#include <string_view>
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

}  // namespace outputtest
