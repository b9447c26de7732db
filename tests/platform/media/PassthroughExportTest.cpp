#include "platform/media/PassthroughExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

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
        // Reference frames copied past the end are hidden by the edit list.
        EXPECT_EQ(static_cast<int>(seen.size()), c.frames);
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

// Movies encoded by the ffmpeg tool as a camera does: 29.97 frames per second, a key frame every
// 15 frames, B-frames; x265 with its defaults makes open groups of pictures, whose leading
// frames are decoded after the next key frame.
struct BFrameMovie {
    const char* name;
    const char* codec;
};
const BFrameMovie kBFrameMovies[] = {
    {"h264-bframes.mp4", "-c:v libx264 -x264-params keyint=15:min-keyint=15:scenecut=0"},
    {"hevc-closed-gop.mp4",
     "-c:v libx265 -tag:v hvc1 -x265-params keyint=15:min-keyint=15:scenecut=0:open-gop=0:"
     "log-level=error"},
    {"hevc-open-gop.mp4",
     "-c:v libx265 -tag:v hvc1 -x265-params keyint=15:min-keyint=15:scenecut=0:log-level=error"},
};
constexpr int kBFrameMovieFrames = 60;

class PassthroughBFrameTest : public ::testing::TestWithParam<BFrameMovie> {
protected:
    static void SetUpTestSuite() {
        if (!testing::haveTool("ffmpeg") || !testing::haveTool("ffprobe")) {
            return;
        }
        dir_ = new testing::ScratchDir;
        // One run of the tool for all three: its start-up costs more than these small frames.
        std::string outputs;
        for (const BFrameMovie& m : kBFrameMovies) {
            outputs += std::string(" -map 0:v -pix_fmt yuv420p ") + m.codec + " -frames:v " +
                       std::to_string(kBFrameMovieFrames) + " '" + dir_->file(m.name) + "'";
        }
        const int status = testing::runTool(
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=128x64:rate=30000/1001" +
            outputs);
        ASSERT_EQ(status, 0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (dir_ == nullptr) {
            GTEST_SKIP() << "the ffmpeg tools are not installed";
        }
    }

    // What a player shows: each frame's picture checksum, in order, as the tool decodes it
    // (the edit list applied).
    static std::vector<std::string> shownPictures(const std::string& path) {
        std::vector<std::string> sums;
        const std::string out = testing::toolOutput("ffmpeg -nostdin -v error -i '" + path +
                                                    "' -map 0:v -fps_mode passthrough -f framemd5 -");
        size_t at = 0;
        while (at < out.size()) {
            const size_t end = std::min(out.find('\n', at), out.size());
            const std::string line = out.substr(at, end - at);
            if (!line.empty() && line[0] != '#') {
                sums.push_back(line.substr(line.rfind(',') + 1));
            }
            at = end + 1;
        }
        return sums;
    }
    static int framesCountedByTheTool(const std::string& path) {
        return std::atoi(testing::toolOutput("ffprobe -v error -count_frames -select_streams v:0 "
                                             "-show_entries stream=nb_read_frames -of csv=p=0 '" +
                                             path + "'")
                             .c_str());
    }

    static testing::ScratchDir* dir_;
};
testing::ScratchDir* PassthroughBFrameTest::dir_ = nullptr;

TEST_P(PassthroughBFrameTest, TrimShowsExactlyTheFramesOfTheRange) {
    const std::string source = dir_->file(GetParam().name);
    const std::vector<std::string> all = shownPictures(source);
    ASSERT_EQ(all.size(), static_cast<size_t>(kBFrameMovieFrames));
    const struct {
        const char* name;
        double start, end;
        int first, last;  // the source frames whose times lie in [start, end)
    } kCases[] = {
        {"ends on a key frame", 0.5, 1.5, 15, 44},
        {"starts and ends inside groups", 0.3, 1.7, 9, 50},
        {"starts on a key frame, ends inside a group", 0.5, 1.2, 15, 35},
        {"from the start to a key frame", 0.0, 1.0, 0, 29},
        {"inside one group", 1.05, 1.25, 32, 37},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir_->file("trim.mp4");
        PassthroughExport job;
        const Status status = job.trim(source, out, MediaTime::fromSeconds(c.start, 30000),
                                       MediaTime::fromSeconds(c.end - c.start, 30000));
        ASSERT_TRUE(status.ok()) << status.message();
        const int count = c.last - c.first + 1;
        EXPECT_EQ(framesCountedByTheTool(out), count);
        EXPECT_EQ(shownPictures(out),
                  std::vector<std::string>(all.begin() + c.first, all.begin() + c.last + 1));
        EXPECT_EQ(job.presented().frameCount, count);
        EXPECT_NEAR(job.presented().firstFrame.seconds(), c.first * 1001.0 / 30000.0, 1e-6);
        MediaAsset asset;
        ASSERT_TRUE(asset.open(out).ok());
        EXPECT_NEAR(asset.duration().seconds(), count * 1001.0 / 30000.0, 0.04);
    }
}

TEST_P(PassthroughBFrameTest, JoinShowsEveryFrameOfEachMovieOnce) {
    const std::string source = dir_->file(GetParam().name);
    const std::string trimmed = dir_->file("part.mp4");
    ASSERT_TRUE(PassthroughExport()
                    .trim(source, trimmed, MediaTime::zero(), MediaTime::fromSeconds(1.0, 30000))
                    .ok());
    const std::vector<std::string> all = shownPictures(source);
    const std::vector<std::string> part = shownPictures(trimmed);
    ASSERT_EQ(part.size(), 30u);
    const struct {
        const char* name;
        std::vector<std::string> sources;
        std::vector<std::string> shown;
    } kCases[] = {
        {"two whole movies", {source, source}, [&] {
             auto v = all;
             v.insert(v.end(), all.begin(), all.end());
             return v;
         }()},
        {"a whole movie after a trimmed one", {trimmed, source}, [&] {
             auto v = part;
             v.insert(v.end(), all.begin(), all.end());
             return v;
         }()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir_->file("joined.mp4");
        PassthroughExport job;
        const Status status = job.join(c.sources, out);
        ASSERT_TRUE(status.ok()) << status.message();
        EXPECT_EQ(framesCountedByTheTool(out), static_cast<int>(c.shown.size()));
        EXPECT_EQ(shownPictures(out), c.shown);
        EXPECT_EQ(job.presented().frameCount, static_cast<int64_t>(c.shown.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, PassthroughBFrameTest, ::testing::ValuesIn(kBFrameMovies),
                         [](const ::testing::TestParamInfo<BFrameMovie>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '.'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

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
