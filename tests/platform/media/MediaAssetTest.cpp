/*
 * Opens movies made by the project's own writer and compares the reported tracks, timing and
 * metadata with the recipe. The damage test derives broken files from one good movie and runs the
 * asset and both sample readers over each. Every reader has to end by itself, whether or not the
 * file opens.
 */
#include "platform/media/MediaAsset.h"

#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/VideoFrameReader.h"

namespace platform::media {
namespace {

TEST(MediaAsset, DescribesTracksTimingAndMetadata) {
    testing::ScratchDir dir;
    testing::MovieRecipe s;
    s.frames = 30;
    // Matches the denominator of the frame duration, so each 1001-tick step is stored without
    // rounding.
    s.timescale = 30000;
    s.frameDuration = MediaTime{1001, 30000};
    s.audio = true;
    s.metadata = {{"title", "a title"}};
    const std::string path = dir.file("described.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(path, s).ok());
    MediaAsset asset;
    ASSERT_TRUE(asset.open(path).ok());
    ASSERT_EQ(asset.tracks().size(), 2u);
    const MediaTrack& video = *asset.firstTrack(TrackKind::Video);
    EXPECT_EQ(video.videoCodec, VideoCodec::H264);
    EXPECT_EQ(video.codecName, "h264");
    EXPECT_EQ(video.timescale, 30000);
    EXPECT_EQ(video.start, MediaTime::zero());
    // 30000 / 1001 is about 29.97 frames a second, and 30 such frames last 1.001 s.
    EXPECT_NEAR(video.nominalFrameRate, 29.97, 0.01);
    EXPECT_EQ(asset.metadataValue("title"), "a title");
    // An absent key reads as an empty string, so callers cannot tell it from an empty value.
    EXPECT_EQ(asset.metadataValue("missing"), "");
    EXPECT_NEAR(asset.duration().seconds(), 30 * 1001 / 30000.0, 0.03);
}

// Damaged files are refused or read short, never a crash.
TEST(MediaAsset, DamagedFilesGiveErrorsNotCrashes) {
    testing::ScratchDir dir;
    testing::MovieRecipe s;
    s.frames = 40;
    s.audio = true;
    const std::string good = dir.file("good.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(good, s).ok());
    const std::vector<uint8_t> bytes = testing::readBytes(good);
    std::vector<uint8_t> flipped = bytes;
    for (size_t i = 64; i < flipped.size(); i += 97) {
        // XOR with a non-zero value changes every byte it touches, so no position is left intact
        // by chance.
        flipped[i] ^= 0xA5;
    }
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        // False demands a refusal with a message. True demands nothing: the file may open or fail,
        // as long as the readers below cope.
        bool mayOpen;
    } kCases[] = {
        {"empty", {}, false},
        {"text", {'h', 'e', 'l', 'l', 'o'}, false},
        {"noise", std::vector<uint8_t>(4096, 0x47), false},
        {"first tenth", {bytes.begin(), bytes.begin() + bytes.size() / 10}, false},
        {"first half", {bytes.begin(), bytes.begin() + bytes.size() / 2}, false},
        {"all but the last bytes", {bytes.begin(), bytes.end() - 40}, true},
        {"bit flips", flipped, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, named after it.
        const std::string path = dir.file(std::string(c.name) + ".mp4");
        testing::writeBytes(path, c.content);
        MediaAsset asset;
        const Status status = asset.open(path);
        if (!c.mayOpen) {
            EXPECT_FALSE(status.ok());
            EXPECT_FALSE(status.message().empty());
        }
        VideoFrameReader video;
        if (video.open(path).ok()) {
            int frames = 0;
            // The movie has 40 frames; the cap of 1000 keeps damaged timing from holding the test
            // in this loop. The check after it requires that the reader has left the Reading
            // state.
            while (video.nextFrame() && frames < 1000) {
                ++frames;
            }
            EXPECT_NE(video.state(), VideoFrameReader::State::Reading);
            (void)video.seekToFrame(20);
            (void)video.nextFrame();
        }
        AudioSampleReader audio;
        if (audio.open(path).ok()) {
            std::vector<int16_t> pcm;
            // Neither the result nor the samples are checked: reading damaged audio only has to
            // return.
            audio.readAll(pcm);
        }
    }
    MediaAsset missing;
    EXPECT_FALSE(missing.open(dir.file("none.mp4")).ok());
}

}  // namespace
}  // namespace platform::media
