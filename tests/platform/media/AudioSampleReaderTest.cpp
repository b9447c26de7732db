/*
 * Reads the sound of a small generated movie back as blocks of 16-bit samples. open() picks the
 * output rate and channel count, setTimeRange() may then narrow what is read, and nextBlock() or
 * readAll() draws the samples until none are left. An empty answer from nextBlock() can mean the
 * end or an error, so state() is what tells them apart.
 */
#include "platform/media/AudioSampleReader.h"

#include <gtest/gtest.h>

#include "MediaTestSupport.h"

namespace platform::media {
namespace {

class AudioSampleReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::MovieRecipe s;
        s.frames = 60;  // 2 s
        s.audio = true;
        ASSERT_TRUE(testing::writeIndexMovie(path_, s).ok());
    }
    // Must be declared before path_, whose initializer calls it.
    testing::ScratchDir dir_;
    const std::string path_ = dir_.file("sound.mp4");
};

TEST_F(AudioSampleReaderTest, ReadsTheWholeTrackAsInterleavedBlocks) {
    AudioSampleReader reader;
    ASSERT_TRUE(reader.open(path_).ok());
    int64_t frames = 0;
    MediaTime expected = MediaTime::zero();
    while (auto block = reader.nextBlock()) {
        EXPECT_EQ(block->channels, 2);
        EXPECT_EQ(block->sampleRate, 44100);
        EXPECT_EQ(block->time, expected);  // blocks follow each other without gaps
        // Block times count samples at 44100 per second, so a block of 1024 frames at 0 must be
        // followed by one at exactly 1024.
        expected = MediaTime{block->time.value + block->frameCount, 44100};
        frames += block->frameCount;
    }
    EXPECT_EQ(reader.state(), AudioSampleReader::State::Completed);
    // Two seconds at 44100 are 88200 frames; the margin of 1024, about 23 ms, allows for rounding
    // at the ends of the encoded track.
    EXPECT_NEAR(frames, 88200, 1024);
}

TEST_F(AudioSampleReaderTest, CutsTheRangeToTheSampleAndConverts) {
    // The last case also resamples and mixes down: 0.3 s at 8000 is sample 2400, and one second
    // gives 8000 mono frames.
    const struct {
        int rate, channels;
        double start, length;
    } kCases[] = {{44100, 2, 1.0, 0.5}, {44100, 2, 0.0, 0.25}, {8000, 1, 0.3, 1.0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rate);
        AudioSampleReader reader;
        ASSERT_TRUE(reader.open(path_, {c.rate, c.channels}).ok());
        ASSERT_TRUE(reader
                        .setTimeRange(MediaTime::fromSeconds(c.start, c.rate),
                                      MediaTime::fromSeconds(c.length, c.rate))
                        .ok());
        auto first = reader.nextBlock();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->time, MediaTime::fromSeconds(c.start, c.rate));
        // A frame holds one sample per channel, hence the multiplication.
        std::vector<int16_t> pcm(first->samples, first->samples + first->frameCount * c.channels);
        // readAll() counts only the frames after the first block, so the two are added; 0.5 s at
        // 44100 must give exactly 22050.
        const int64_t frames = first->frameCount + reader.readAll(pcm);
        EXPECT_EQ(frames, static_cast<int64_t>(c.length * c.rate));
        // The square wave is loud throughout the range.
        int64_t loud = 0;
        for (int16_t v : pcm) {
            loud += (v > 3000 || v < -3000) ? 1 : 0;
        }
        // Counted over single samples, not frames. The 20 percent left over allows for the wave's
        // edges, while a range padded with silence would fail.
        EXPECT_GT(loud, static_cast<int64_t>(pcm.size() * 0.8));
    }
}

TEST_F(AudioSampleReaderTest, MovieWithoutSoundIsAnError) {
    testing::MovieRecipe s;
    s.frames = 5;
    const std::string silent = dir_.file("silent.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(silent, s).ok());
    AudioSampleReader reader;
    EXPECT_FALSE(reader.open(silent).ok());
    EXPECT_FALSE(reader.nextBlock().has_value());
    EXPECT_EQ(reader.state(), AudioSampleReader::State::Failed);
}

}  // namespace
}  // namespace platform::media
