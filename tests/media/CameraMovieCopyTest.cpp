// Trims and joins of camera movies keep the camera's identity and slice the motion samples.
#include "media/CameraMovieCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

int framesCountedByTheTool(const std::string& path) {
    return std::atoi(platform::media::testing::toolOutput(
                         "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames -of csv=p=0 '" + path + "'")
                         .c_str());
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

// A camera movie as x265 encodes it with its defaults (B-frames, open groups of pictures; 29.97
// frames per second, a key frame every 15): the copy shows exactly the range's frames, its
// motion samples name exactly those frames, and a join of two copies shows the frames whose
// samples the pieces carry.
TEST(CameraMovieCopyTest, BFrameTrimsCarryOneMotionSamplePerShownFrame) {
    using platform::media::testing::haveTool;
    if (!haveTool("ffmpeg") || !haveTool("ffprobe")) {
        GTEST_SKIP() << "the ffmpeg tools are not installed";
    }
    ScratchDir dir;
    const std::string src = dir.file("hevc.mp4");
    ASSERT_EQ(platform::media::testing::runTool(
                  "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=128x64:rate=30000/1001 "
                  "-frames:v 60 -pix_fmt yuv420p -c:v libx265 -tag:v hvc1 -x265-params "
                  "keyint=15:min-keyint=15:scenecut=0:log-level=error '" + src + "'"),
              0);
    std::vector<std::vector<mp4test::Sample>> blocks(2);
    for (int i = 0; i < 60; ++i) {
        blocks[0].push_back({{i, 1, 0, 1, 0, 1}});
        blocks[1].push_back({{i, 1, -16384, 16384, 0, 1}});
    }
    ASSERT_TRUE(platform::media::Mp4UserData::append(
                    src, {{UserDataBox::fourCC("pose"), mp4test::poseBlock(1, 1, blocks, {0, 1}, 1)}})
                    .ok());
    const struct {
        const char* name;
        double start, end;
        int first, last;
    } kCases[] = {
        {"ends on a key frame", 0.5, 1.5, 15, 44},
        {"ends inside a group", 0.3, 1.7, 9, 50},
    };
    std::vector<std::string> pieces;
    size_t samples = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file("trim" + std::to_string(pieces.size()) + ".mp4");
        CameraMovieCopy copy;
        ASSERT_TRUE(copy.trim(src, out, MediaTime::fromSeconds(c.start, 600),
                              MediaTime::fromSeconds(c.end - c.start, 600))
                        .ok());
        std::vector<int> expected;
        for (int f = c.first; f <= c.last; ++f) {
            expected.push_back(f);
        }
        EXPECT_EQ(framesCountedByTheTool(out), static_cast<int>(expected.size()));
        EXPECT_EQ(poseFrames(out), expected);
        samples += expected.size();
        pieces.push_back(out);
    }
    const std::string joined = dir.file("join.mp4");
    CameraMovieCopy copy;
    ASSERT_TRUE(copy.join(pieces, joined).ok());
    EXPECT_EQ(framesCountedByTheTool(joined), static_cast<int>(samples));
}

TEST(CameraMovieCopyTest, ThePlayersTrimIsACameraMovie) {
    ScratchDir dir;
    const Camera c = kCameras[0];
    const std::string src = cameraClip(dir, "src.mp4", c);
    MyAVPlayer player;
    ASSERT_TRUE(player.openFileIndex(src, 0));
    player.setTrimingStart(2.0);
    player.setTrimingEnd(3.0);
    const std::string out = dir.file("trim.mp4");
    ASSERT_TRUE(player.trimFile(out));
    player.waitForTrim();
    ASSERT_EQ(player.getExportProgress(), 1.0f);
    dv_file_info got;
    ASSERT_EQ(GetDvFileInfoFromFile(out.c_str(), &got), kDvFileMovie);
    expectIdentity(got, c);
    const std::vector<int> frames = shownFrames(out);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_EQ(motionFrames(got), frames);
    DeleteGyroBuffer(got.GyroBuffer, got.PoseOffsetBuffer);
}

}  // namespace
}  // namespace media
