#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "MediaTestSupport.h"
#include "platform/WaitScale.h"
#include "platform/media/PlayerItem.h"

namespace platform::media {
namespace {

using namespace std::chrono_literals;

// Which of the item's own threads is inside a handler when the item goes away.
enum class HeldIn { Flush, Audio, End };

struct ShutdownCase {
    const char* name;
    HeldIn heldIn;
    bool closeFirst;  // close() before the destructor, as the player does
};

// A handler that stays inside until another thread lets it go while the owner tears the item
// down. On return the item's thread goes back to the item's lock, state and readers, so a
// teardown that freed them without joining that thread is a use after free (ASan) or an
// unordered free (TSan, which runs this suite).
class HeldHandler {
public:
    void enter() {
        std::unique_lock lock(mutex_);
        if (released_ || entered_) {
            return;  // only the first call is held
        }
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, scaledWait(10s), [&] { return releasing_; });
        released_ = true;
        changed_.notify_all();
    }
    bool waitEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, scaledWait(10s), [&] { return entered_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        releasing_ = true;
        changed_.notify_all();
    }
    bool returned() const {
        std::lock_guard lock(mutex_);
        return released_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool releasing_ = false;
    bool released_ = false;
};

class PlayerItemShutdownTest : public ::testing::TestWithParam<ShutdownCase> {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::ScratchDir;
        testing::MovieRecipe s;
        s.frames = 30;  // 1 s
        s.audio = true;
        s.bframes = 2;
        ASSERT_TRUE(testing::writeIndexMovie(dir_->file("shutdown.mp4"), s).ok());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static testing::ScratchDir* dir_;
};
testing::ScratchDir* PlayerItemShutdownTest::dir_ = nullptr;

TEST_P(PlayerItemShutdownTest, TheItemsThreadsEndBeforeItsBuffersGo) {
    const ShutdownCase& c = GetParam();
    HeldHandler held;
    std::atomic<bool> gone{false};
    std::atomic<int> callsAfterDestruction{0};
    auto mark = [&] {
        if (gone.load()) {
            ++callsAfterDestruction;
        }
    };

    std::mutex itemMutex;  // the display side reaches the item only under it, as the player does
    auto item = std::make_unique<PlayerItem>();
    item->setEndHandler([&](MediaTime) {
        mark();
        if (c.heldIn == HeldIn::End) {
            held.enter();
        }
    });
    item->setAudioHandler(
        [&](const AudioBlock&) {
            mark();
            if (c.heldIn == HeldIn::Audio) {
                held.enter();
            }
        },
        [&] {
            mark();
            if (c.heldIn == HeldIn::Flush) {
                held.enter();
            }
        });
    ASSERT_TRUE(item->open(dir_->file("shutdown.mp4")).ok());
    ASSERT_TRUE(item->hasAudio());
    if (c.heldIn == HeldIn::End) {
        item->seekToTime(MediaTime{28000, 30000});
    }
    item->setRate(1.0);

    // A display link asking for frames all the while.
    std::atomic<bool> polling{true};
    std::thread display([&] {
        while (polling.load()) {
            {
                std::lock_guard lock(itemMutex);
                if (item) {
                    const MediaTime now = item->itemTimeForHostTime(PlayerItem::Clock::now());
                    if (item->hasNewPixelBufferForItemTime(now)) {
                        item->copyPixelBufferForItemTime(now);
                    }
                }
            }
            std::this_thread::yield();
        }
    });

    ASSERT_TRUE(held.waitEntered());
    std::unique_ptr<PlayerItem> doomed;
    {
        std::lock_guard lock(itemMutex);
        doomed = std::move(item);
    }
    std::thread releaser([&] { held.release(); });
    if (c.closeFirst) {
        doomed->close();
        EXPECT_TRUE(held.returned());
    }
    doomed.reset();
    gone = true;
    releaser.join();
    polling = false;
    display.join();

    EXPECT_TRUE(held.returned());
    EXPECT_EQ(callsAfterDestruction.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shutdown, PlayerItemShutdownTest,
                         ::testing::Values(ShutdownCase{"FlushDestroyed", HeldIn::Flush, false},
                                           ShutdownCase{"AudioDestroyed", HeldIn::Audio, false},
                                           ShutdownCase{"AudioClosed", HeldIn::Audio, true},
                                           ShutdownCase{"EndDestroyed", HeldIn::End, false},
                                           ShutdownCase{"EndClosed", HeldIn::End, true}),
                         [](const ::testing::TestParamInfo<ShutdownCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace platform::media
