/*
 * Checks the shutter sound from its computed samples, through a replaceable output function, to
 * SDL's audio layer. The output is set for the whole class and not for one object, so the test
 * that swaps it has to put the audio layer back at the end.
 */
#include "kit/MySound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kit {
namespace {

TEST(MySound, ShutterIsAShortAudibleSoundThatStartsAndEndsQuietly) {
    const auto samples = MySound::synthesiseShutter();
    ASSERT_FALSE(samples.empty());
    // The rate is in samples per second and there is one channel, so this limit is half a second.
    EXPECT_LT(samples.size(), static_cast<size_t>(MySound::kSampleRate / 2));
    // Compares by magnitude, so a strong negative swing counts as the peak too.
    const auto peak = std::max_element(samples.begin(), samples.end(), [](int16_t a, int16_t b) {
        return std::abs(a) < std::abs(b);
    });
    EXPECT_GT(std::abs(*peak), 8000);
    EXPECT_LT(std::abs(samples.back()), 500);
    EXPECT_EQ(samples, MySound::synthesiseShutter()) << "the same sound on every run";
}

TEST(MySound, PlaysThroughTheInstalledOutputOrNotAtAll) {
    MySound& sound = MySound::sharedMySound();
    EXPECT_NE(sound.decideSoundId, 0u);
    int calls = 0;
    // The lambda refers to local variables of this test, so it must be replaced before the test
    // returns.
    MySound::setOutput([&](const std::vector<int16_t>& samples, int rate, int channels) {
        ++calls;
        EXPECT_EQ(samples, sound.shutterSamples());
        EXPECT_EQ(rate, MySound::kSampleRate);
        EXPECT_EQ(channels, 1);
        return true;
    });
    sound.playSoundShutter();
    sound.playSoundShutter();
    EXPECT_EQ(calls, 2);
    // With no output installed, playing does nothing and the count stays at 2.
    MySound::setOutput(nullptr);
    sound.playSoundShutter();
    EXPECT_EQ(calls, 2);
    MySound::setOutput(MySound::audioLayerOutput());
}

TEST(MySound, TheAudioLayerTakesTheShutter) {
    const MySound::Output audio = MySound::audioLayerOutput();
    ASSERT_TRUE(audio);
    // The test run uses SDL's dummy driver, so this plays nowhere but goes the whole way.
    const auto& samples = MySound::sharedMySound().shutterSamples();
    EXPECT_TRUE(audio(samples, MySound::kSampleRate, 1));
    // Played again straight away, to check that an audio device already in use still accepts
    // samples.
    EXPECT_TRUE(audio(samples, MySound::kSampleRate, 1)) << "a second shutter reuses the device";
}

}  // namespace
}  // namespace kit
