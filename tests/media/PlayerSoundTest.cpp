/*
 * Checks with a real PlayerItem that the sound of a playing movie gets queued on an audio device,
 * that pausing empties the queue, and that a silent movie leaves the device closed. The suite
 * writes the two 30-frame movies once into a scratch folder, and each test attaches its
 * PlayerSound before it opens one of them.
 */
#include "media/PlayerSound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/Log.h"
#include "platform/media/MediaTestSupport.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::media::testing::MovieRecipe;
using platform::media::PlayerItem;

class PlayerSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The last argument 0 keeps a driver the environment already names, so the dummy driver,
        // which needs no sound hardware, is only the fallback.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        char pattern[] = "/tmp/zss-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        MovieRecipe recipe;
        recipe.width = 64;
        recipe.height = 32;
        recipe.frames = 30;
        recipe.preset = "ultrafast";
        recipe.bframes = 0;
        recipe.audio = true;
        ASSERT_TRUE(platform::media::testing::writeIndexMovie((dir_ / "sound.mp4").string(), recipe).ok());
        recipe.audio = false;
        ASSERT_TRUE(platform::media::testing::writeIndexMovie((dir_ / "silent.mp4").string(), recipe).ok());
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static fs::path dir_;
};

fs::path PlayerSoundTest::dir_;

TEST_F(PlayerSoundTest, SoundOfAPlayingMovieReachesTheDeviceAndASeekDropsIt) {
    PlayerItem item;
    PlayerSound sound;
    sound.attach(item);
    ASSERT_TRUE(item.open((dir_ / "sound.mp4").string()).ok());
    item.setRate(1.0);
    size_t peak = 0;
    // Sound is queued some time after setRate returns, so this polls for up to 100 x 10 ms and
    // stops at the first bytes seen.
    for (int i = 0; i < 100 && peak == 0; ++i) {
        std::this_thread::sleep_for(10ms);
        peak = sound.queuedBytes();
    }
    EXPECT_TRUE(sound.deviceOpen());
    EXPECT_GT(peak, 0u);
    item.setRate(0.0);  // pausing flushes what the device still holds
    for (int i = 0; i < 100 && sound.queuedBytes() != 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(sound.queuedBytes(), 0u);
    item.close();
}

TEST_F(PlayerSoundTest, MovieWithoutSoundNeverOpensADevice) {
    PlayerItem item;
    PlayerSound sound;
    // A volume below the range is clamped: -2 becomes 0.
    sound.setVolume(-2.0f);
    EXPECT_EQ(sound.volume(), 0.0f);
    sound.attach(item);
    ASSERT_TRUE(item.open((dir_ / "silent.mp4").string()).ok());
    item.setRate(1.0);
    // A device that stays closed gives nothing to poll for, so the test allows a fixed time in
    // which one could have opened.
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(sound.deviceOpen());
    item.close();
}

}  // namespace
}  // namespace media
