#include "platform/media/PassthroughExport.h"

#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/VideoFrameReader.h"

namespace platform::media {
namespace {

using testing::MovieRecipe;

std::vector<int> frameIndices(const std::string& path) {
    std::vector<int> seen;
    VideoFrameReader reader;
    EXPECT_TRUE(reader.open(path).ok());
    while (auto frame = reader.nextFrame()) {
        seen.push_back(testing::readIndexPattern(frame->buffer));
    }
    EXPECT_EQ(reader.state(), VideoFrameReader::State::Completed);
    return seen;
}

class PassthroughExportTest : public ::testing::Test {
protected:
    // One source clip for the whole suite: 1.5 s, key frames at 0, 15 and 30, with B-frames.
    static void SetUpTestSuite() {
        suiteDir_ = new testing::ScratchDir;
        MovieRecipe s;
        s.frames = 45;
        s.gop = 15;
        s.bframes = 3;
        s.audio = true;
        s.metadata = {{"comment", "source clip"}};
        const Status status = testing::writeIndexMovie(suiteDir_->file("source.mp4"), s);
        ASSERT_TRUE(status.ok()) << status.message();
    }
    static void TearDownTestSuite() {
        delete suiteDir_;
        suiteDir_ = nullptr;
    }
    static testing::ScratchDir* suiteDir_;
    testing::ScratchDir& dir_ = *suiteDir_;
    const std::string source_ = dir_.file("source.mp4");
};
testing::ScratchDir* PassthroughExportTest::suiteDir_ = nullptr;

TEST_F(PassthroughExportTest, TrimStartsAtTheExactFrameBetweenKeyFrames) {
    const struct {
        double start, length;
        int firstFrame, frames;
    } kCases[] = {
        {0.6, 0.5, 18, 15},  // inside a group of pictures, on into the next
        {0.5, 0.3, 15, 9},   // on a key frame
        {0.0, 1.5, 0, 45},   // the whole movie
        {1.2, 9.0, 36, 9},   // a range past the end stops at the end
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        const std::string out = dir_.file("trim.mp4");
        PassthroughExport job;
        ASSERT_TRUE(job.trim(source_, out, MediaTime::fromSeconds(c.start, 30000),
                             MediaTime::fromSeconds(c.length, 30000))
                        .ok());
        EXPECT_EQ(job.progress(), 1.0f);
        const std::vector<int> seen = frameIndices(out);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.firstFrame);
        // Reference frames past the end may add as many frames as there are B-frames.
        EXPECT_GE(static_cast<int>(seen.size()), c.frames);
        EXPECT_LE(static_cast<int>(seen.size()), c.frames + 3);
        for (size_t i = 1; i < seen.size(); ++i) {
            ASSERT_EQ(seen[i], seen[i - 1] + 1) << "at " << i;
        }
        MediaAsset asset;
        ASSERT_TRUE(asset.open(out).ok());
        EXPECT_EQ(asset.metadataValue("comment"), "source clip");
        ASSERT_TRUE(asset.hasAudio());
        EXPECT_NEAR(asset.firstTrack(TrackKind::Audio)->duration.seconds(),
                    asset.firstTrack(TrackKind::Video)->duration.seconds(), 0.1);
        if (c.start == 0.6 && testing::haveTool("ffmpeg")) {
            EXPECT_EQ(testing::runTool("ffmpeg -v error -xerror -i " + out + " -f null -"), 0);
        }
    }
}

TEST_F(PassthroughExportTest, JoinPlaysTheClipsInTurn) {
    MovieRecipe s;
    s.frames = 30;
    s.gop = 15;
    s.bframes = 3;
    s.audio = true;
    const std::string second = dir_.file("second.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(second, s).ok());
    const std::string out = dir_.file("joined.mp4");
    PassthroughExport job;
    ASSERT_TRUE(job.join({source_, second}, out).ok());
    const std::vector<int> seen = frameIndices(out);
    ASSERT_EQ(seen.size(), 75u);
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i], i < 45 ? static_cast<int>(i) : static_cast<int>(i - 45)) << i;
    }
    MediaAsset asset;
    ASSERT_TRUE(asset.open(out).ok());
    EXPECT_NEAR(asset.firstTrack(TrackKind::Video)->duration.seconds(), 2.5, 1e-3);
    EXPECT_NEAR(asset.firstTrack(TrackKind::Audio)->duration.seconds(), 2.5, 0.05);
    AudioSampleReader audio;
    ASSERT_TRUE(audio.open(out).ok());
    std::vector<int16_t> pcm;
    EXPECT_NEAR(audio.readAll(pcm) / 44100.0, 2.5, 0.05);
}

TEST_F(PassthroughExportTest, RefusesWhatItCannotCopyAndKeepsTheOldFile) {
    MovieRecipe other;
    other.width = 320;
    other.height = 160;
    other.frames = 10;
    const std::string different = dir_.file("different.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(different, other).ok());
    const std::string garbage = dir_.file("garbage.mp4");
    testing::writeBytes(garbage, std::vector<uint8_t>(5000, 0x5a));
    const std::string out = dir_.file("out.mp4");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};

    const struct {
        const char* name;
        std::function<Status(PassthroughExport&)> run;
    } kCases[] = {
        {"different formats",
         [&](auto& j) {
             return j.join({source_, different}, out);
         }},
        {"garbage",
         [&](auto& j) {
             return j.join({source_, garbage}, out);
         }},
        {"missing", [&](auto& j) { return j.join({dir_.file("none.mp4")}, out); }},
        {"nothing", [&](auto& j) { return j.join({}, out); }},
        {"empty range",
         [&](auto& j) {
             return j.trim(source_, out, MediaTime{5, 1}, MediaTime{1, 1});
         }},
        {"cancelled",
         [&](auto& j) {
             j.cancel();
             return j.trim(source_, out, MediaTime::zero(), MediaTime::invalid());
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::writeBytes(out, old);
        PassthroughExport job;
        EXPECT_FALSE(c.run(job).ok());
        EXPECT_EQ(testing::readBytes(out), old);
    }
}

}  // namespace
}  // namespace platform::media
