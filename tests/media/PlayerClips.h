#pragma once
// Fixtures for the player tests: small camera movies and movies with a loud burst at a chosen
// time (made by the fixture library), a recorder of notifications and a main-queue pump.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/media/MediaTestSupport.h"
#include "fixtures/CameraClips.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/WaitScale.h"

namespace playertest {

using platform::media::MediaTime;
using platform::media::testing::MovieRecipe;
using platform::media::testing::ScratchDir;

inline MovieRecipe clipRecipe(int width, int height, double seconds, bool audio = false) {
    MovieRecipe r;
    r.width = width;
    r.height = height;
    r.frames = static_cast<int>(seconds * 30 + 0.5);
    r.audio = audio;
    r.preset = "ultrafast";
    r.bframes = 0;
    r.gop = 30;
    r.metadata = {{"title", "                                "},
                  {"comment", "                                "}};
    return r;
}

// A camera movie of the given camera type (1 to 3) at 30 frames per second.
inline std::string cameraMovie(const ScratchDir& dir, const std::string& name, int width,
                               int height, double seconds, bool audio = false, int cameraType = 1) {
    const std::string path = dir.file(name);
    fixtures::ClipRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = static_cast<int>(seconds * 30 + 0.5);
    recipe.audio = audio;
    recipe.cameraType = cameraType;
    EXPECT_TRUE(fixtures::writeCameraMovie(path, recipe).ok());
    return path;
}

// A camera movie whose sound is quiet but for a loud burst of 0.3 s at burstAt.
inline std::string burstMovie(const ScratchDir& dir, const std::string& name, double seconds,
                              double burstAt) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(fixtures::writeBurstMovie(path, seconds, burstAt).ok());
    return path;
}

// Records the names (and user info) of every notification the player posts.
class Recorder {
public:
    struct Entry {
        std::string name;
        platform::Dictionary info;
    };
    explicit Recorder(const void* sender)
        : token_(platform::NotificationCenter::defaultCenter().addObserver(
              "", sender, [this](const platform::Notification& n) {
                  std::lock_guard<std::mutex> lock(mutex_);
                  entries_.push_back({std::string(n.name), n.userInfo});
              })) {}
    std::vector<Entry> entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Entry& e : entries()) {
            out.push_back(e.name);
        }
        return out;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const Entry& e : entries()) {
            n += e.name == name ? 1 : 0;
        }
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    platform::NotificationCenter::Token token_;
};

// Runs the main queue on this thread until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + platform::scaledWait(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        platform::MainQueue::runFor(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace playertest
