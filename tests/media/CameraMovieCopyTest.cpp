// Trims and joins of camera movies keep the camera's identity and slice the motion samples.
#include "media/CameraMovieCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../platform/media/BFrameMovies.h"
#include "Mp4Builder.h"
#include "PlayerClips.h"
#include "media/AtomYoutube.h"
#include "media/DvFileInfo.h"
#include "media/MyAVPlayer.h"
#include "platform/media/Mp4UserData.h"
#include "platform/media/VideoFrameReader.h"

namespace media {
namespace {

using platform::media::MediaTime;
using platform::media::UserDataBox;
using platform::media::testing::ScratchDir;

struct Camera {
    int type;
    int width, height;
    int vrMode, cameraMode, unfold;
};

// A camera movie of 4 s at 30 frames per second whose motion sample i names frame i.
std::string cameraClip(const ScratchDir& dir, const std::string& name, const Camera& c) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(platform::media::testing::writeIndexMovie(
                    path, playertest::clipRecipe(c.width, c.height, 4.0))
                    .ok());
    dv_file_info info;
    info.IsQX212 = c.type;
    info.VRmode = c.vrMode;
    info.CameraMode = c.cameraMode;
    info.OpticalAxis.Yaw = {1250, 1000};
    info.OpticalAxis.Radius = {c.width * 400, 1000};
    info.Lvlm.Y = {-1000, 1000};
    EXPECT_TRUE(AtomYoutube().modifyUdtaTagWithLensParamInfoOpe(path, info, "ReRec").ok());
    std::vector<std::vector<mp4test::Sample>> blocks(2);
    for (int i = 0; i < 120; ++i) {
        blocks[0].push_back({{i, 1, 0, 1, 0, 1}});
        blocks[1].push_back({{i, 1, -16384, 16384, 0, 1}});
    }
    std::vector<UserDataBox> more;
    mp4test::Bytes ufdm;
    mp4test::be32(ufdm, static_cast<uint32_t>(c.unfold));
    more.push_back({UserDataBox::fourCC("ufdm"), ufdm});
    more.push_back({UserDataBox::fourCC("pofs"), mp4test::Bytes(24, 7)});
    more.push_back({UserDataBox::fourCC("pose"), mp4test::poseBlock(1, 1, blocks, {0, 1}, 1)});
    EXPECT_TRUE(platform::media::Mp4UserData::append(path, more).ok());
    return path;
}

std::vector<int> shownFrames(const std::string& path) {
    std::vector<int> seen;
    platform::media::VideoFrameReader reader;
    EXPECT_TRUE(reader.open(path).ok());
    while (auto frame = reader.nextFrame()) {
        seen.push_back(platform::media::testing::readIndexPattern(frame->buffer));
    }
    return seen;
}

// The frame each sample of the first sensor block names.
std::vector<int> motionFrames(const dv_file_info& info) {
    std::vector<int> frames;
    const std::vector<uint8_t> block(info.GyroBuffer, info.GyroBuffer + info.GyroBufferSize);
    const uint32_t n = AtomYoutube::readValueOffset(block, 16);
    for (uint32_t k = 0; k < n; ++k) {
        frames.push_back(static_cast<int>(AtomYoutube::readValueOffset(block, 20 + 24 * k)));
    }
    return frames;
}

void expectIdentity(const dv_file_info& got, const Camera& c) {
    EXPECT_EQ(got.IsQX212, c.type);
    EXPECT_EQ(got.VRmode, c.vrMode);
    EXPECT_EQ(got.CameraMode, c.cameraMode);
    EXPECT_EQ(got.UnfoldMode, c.unfold);
    EXPECT_EQ(got.OpticalAxis.Yaw.nume, 1250);
    EXPECT_EQ(got.OpticalAxis.Radius.nume, c.width * 400);
    EXPECT_EQ(got.Lvlm.Y.nume, -1000);
    EXPECT_EQ(got.PoseOffsetSize, 24);
    EXPECT_EQ(got.Width, c.width);
}

const Camera kCameras[] = {
    {1, 256, 256, 0, 1, 101}, {2, 256, 256, 0, 1, 102}, {3, 256, 256, 2, 1, 301},
    {1, 256, 128, 1, 0, 410}, {2, 256, 128, 1, 0, 411}, {3, 256, 128, 1, 0, 300},
};

TEST(CameraMovieCopyTest, TrimKeepsTheCameraAndSlicesTheMotionToTheFrames) {
    ScratchDir dir;
    for (const Camera& c : kCameras) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const std::string src = cameraClip(dir, "src.mp4", c);
        const std::string out = dir.file("trim.mp4");
        CameraMovieCopy copy;
        ASSERT_TRUE(
            copy.trim(src, out, MediaTime::fromSeconds(1.0, 600), MediaTime::fromSeconds(2.0, 600))
                .ok());
        dv_file_info got;
        ASSERT_EQ(GetDvFileInfoFromFile(out.c_str(), &got), kDvFileMovie);
        expectIdentity(got, c);
        const std::vector<int> frames = shownFrames(out);
        ASSERT_EQ(frames.size(), 60u);
        EXPECT_EQ(frames.front(), 30);
        EXPECT_EQ(motionFrames(got), frames);
        DeleteGyroBuffer(got.GyroBuffer, got.PoseOffsetBuffer);
    }
}

TEST(CameraMovieCopyTest, JoinKeepsTheFirstCameraAndLeavesTheMotionToItsCaller) {
    ScratchDir dir;
    for (const Camera& c : {kCameras[2], kCameras[5]}) {
        SCOPED_TRACE(c.width);
        const std::string a = cameraClip(dir, "a.mp4", c);
        Camera other = c;
        other.unfold = 999;
        other.type = 1;
        const std::string b = cameraClip(dir, "b.mp4", other);
        const std::string out = dir.file("join.mp4");
        CameraMovieCopy copy;
        ASSERT_TRUE(copy.join({a, b}, out).ok());
        dv_file_info got;
        ASSERT_EQ(GetDvFileInfoFromFile(out.c_str(), &got), kDvFileMovie);
        expectIdentity(got, c);
        EXPECT_EQ(got.GyroBufferSize, 0);  // a whole-source block would not match the frames
        EXPECT_EQ(shownFrames(out).size(), 240u);
        DeleteGyroBuffer(got.GyroBuffer, got.PoseOffsetBuffer);
        // The callers' fix-ups still work on the copy.
        AtomYoutube atoms;
        EXPECT_TRUE(atoms.addSverTagTverOpe(out, AtomYoutube::kVersionText, "JoinVideo").ok());
        EXPECT_TRUE(atoms.addUuidTag(out).ok());
    }
}

// The frame each motion sample of a copy's pose block names (block 0).
std::vector<int> poseFrames(const std::string& path) {
    std::vector<UserDataBox> boxes;
    EXPECT_TRUE(platform::media::Mp4UserData::read(path, boxes).ok());
    std::vector<int> frames;
    for (const UserDataBox& box : boxes) {
        if (box.type == UserDataBox::fourCC("pose")) {
            const uint32_t n = AtomYoutube::readValueOffset(box.payload, 16);
            for (uint32_t k = 0; k < n; ++k) {
                frames.push_back(
                    static_cast<int>(AtomYoutube::readValueOffset(box.payload, 20 + 24 * k)));
            }
        }
    }
    return frames;
}

// Camera movies as the ffmpeg tool encodes them with B-frames (x265 with its defaults: open
// groups of pictures; 29.97 frames per second, a key frame every 15), with motion samples that
// name their frames: over every range of the table the copy carries exactly the samples of the
// frames it shows, and joins of two and three copies show the frames whose samples the pieces
// carry.
TEST(CameraMovieCopyTest, BFrameTrimsCarryOneMotionSamplePerShownFrame) {
    namespace mt = platform::media::testing;
    if (!mt::haveTool("ffmpeg") || !mt::haveTool("ffprobe")) {
        GTEST_SKIP() << "the ffmpeg tools are not installed";
    }
    ScratchDir dir;
    ASSERT_TRUE(mt::makeBFrameMovies(dir));
    std::vector<std::vector<mp4test::Sample>> blocks(2);
    for (int i = 0; i < mt::kBFrameMovieFrames; ++i) {
        blocks[0].push_back({{i, 1, 0, 1, 0, 1}});
        blocks[1].push_back({{i, 1, -16384, 16384, 0, 1}});
    }
    const std::vector<mt::FrameRange> ranges = mt::bFrameRanges();
    for (const mt::BFrameMovie& movie : mt::kBFrameMovies) {
        SCOPED_TRACE(movie.name);
        const std::string src = dir.file(movie.name);
        ASSERT_TRUE(
            platform::media::Mp4UserData::append(
                src, {{UserDataBox::fourCC("pose"), mp4test::poseBlock(1, 1, blocks, {0, 1}, 1)}})
                .ok());
        std::vector<std::string> pieces;
        std::vector<size_t> samples;
        for (const auto& c : ranges) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.first));
            const std::string out = dir.file("trim" + std::to_string(pieces.size()) + ".mp4");
            CameraMovieCopy copy;
            ASSERT_TRUE(copy.trim(src, out, MediaTime::fromSeconds(c.start, 30000),
                                  MediaTime::fromSeconds(c.end - c.start, 30000))
                            .ok());
            EXPECT_EQ(poseFrames(out), mt::frameSpan(c.first, c.last));
            samples.push_back(static_cast<size_t>(c.last - c.first + 1));
            pieces.push_back(out);
        }
        // Two and three pieces: from a key frame with leading pictures, from inside groups, from
        // a leading picture, one frame long.
        const std::vector<std::vector<size_t>> kJoins = {{0, 1}, {1, 9, 12}, {10, 20, 5}};
        std::vector<std::string> joined;
        for (const auto& parts : kJoins) {
            std::vector<std::string> files;
            for (size_t k : parts) {
                files.push_back(pieces.at(k));
            }
            joined.push_back(dir.file("join" + std::to_string(joined.size()) + ".mp4"));
            ASSERT_TRUE(CameraMovieCopy().join(files, joined.back()).ok());
        }
        const std::vector<mt::Played> played = mt::playedByTheTool(dir, joined);
        for (size_t j = 0; j < kJoins.size(); ++j) {
            size_t expected = 0;
            for (size_t k : kJoins[j]) {
                expected += samples[k];
            }
            EXPECT_EQ(played[j].pictures.size(), expected) << "join " << j;
        }
    }
}

// The player's trim keeps whole frames by the rule its motion samples follow: from the frame
// nearest the range's start, as many as the range lasts, also where the range starts or ends
// inside a frame.
TEST(CameraMovieCopyTest, ThePlayersTrimIsACameraMovie) {
    ScratchDir dir;
    const Camera c = kCameras[0];
    const std::string src = cameraClip(dir, "src.mp4", c);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(src, 0));
    const struct {
        double start, end;
        int first, frames;
    } kCases[] = {
        {2.0, 3.0, 60, 30},
        {0.54, 1.0, 16, 14},
        {1.0 + 1.0 / 30.0 / 3.0, 1.5, 30, 15},
        {0.0, 4.0, 0, 120},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.start);
        player.setTrimingStart(k.start);
        player.setTrimingEnd(k.end);
        const std::string out = dir.file("trim.mp4");
        ASSERT_TRUE(player.trimFile(out));
        player.waitForTrim();
        ASSERT_EQ(player.getExportProgress(), 1.0f);
        dv_file_info got;
        ASSERT_EQ(GetDvFileInfoFromFile(out.c_str(), &got), kDvFileMovie);
        expectIdentity(got, c);
        const std::vector<int> frames = shownFrames(out);
        ASSERT_EQ(frames.size(), static_cast<size_t>(k.frames));
        EXPECT_EQ(frames.front(), k.first);
        EXPECT_EQ(motionFrames(got), frames);
        DeleteGyroBuffer(got.GyroBuffer, got.PoseOffsetBuffer);
    }
}

}  // namespace
}  // namespace media
