#include "platform/media/MovieWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>

#include "MediaTestSupport.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/VideoFrameReader.h"

namespace platform::media {
namespace {

using testing::MovieRecipe;

size_t filesIn(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

TEST(MovieWriter, RoundTripKeepsCodecSizeFramesAndAudioLength) {
    testing::ScratchDir dir;
    const int kFrames = 15;  // half a second: enough for every frame and the audio to line up
    const struct {
        VideoCodec codec;
        const char* codecName;
        const char* tag;
        int32_t timescale;
        int64_t frameTicks;
    } kCases[] = {
        {VideoCodec::H264, "h264", "avc1", 30000, 1001},
        {VideoCodec::HEVC, "hevc", "hvc1", 600, 20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.codecName);
        MovieRecipe s;
        s.codec = c.codec;
        s.timescale = c.timescale;
        s.frameDuration = MediaTime{c.frameTicks, c.timescale};
        s.frames = kFrames;
        s.audio = true;
        s.preset = "ultrafast";
        s.metadata = {{"title", std::string(32, ' ')}, {"comment", "made by a test"}};
        const std::string path = dir.file(std::string(c.codecName) + ".mp4");
        ASSERT_TRUE(testing::writeIndexMovie(path, s).ok());

        MediaAsset asset;
        ASSERT_TRUE(asset.open(path).ok());
        const MediaTrack* video = asset.firstTrack(TrackKind::Video);
        const MediaTrack* audio = asset.firstTrack(TrackKind::Audio);
        ASSERT_NE(video, nullptr);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(video->videoCodec, c.codec);
        EXPECT_EQ(video->naturalWidth, 256);
        EXPECT_EQ(video->naturalHeight, 128);
        EXPECT_EQ(video->frameCount, kFrames);
        EXPECT_EQ(video->minFrameDuration, s.frameDuration);
        EXPECT_NEAR(video->nominalFrameRate, double(c.timescale) / c.frameTicks, 0.01);
        EXPECT_EQ(video->duration, (MediaTime{c.frameTicks * kFrames, c.timescale}));
        EXPECT_EQ(audio->codecName, "aac");
        EXPECT_EQ(audio->sampleRate, 44100);
        EXPECT_EQ(audio->channels, 2);
        // Audio as long as the video, within one AAC frame.
        EXPECT_NEAR(audio->duration.seconds(), video->duration.seconds(), 1024.0 / 44100);
        EXPECT_EQ(asset.metadataValue("comment"), "made by a test");
        EXPECT_EQ(asset.metadataValue("title"), std::string(32, ' '));

        VideoFrameReader reader;
        ASSERT_TRUE(reader.open(path).ok());
        int index = 0;
        while (auto frame = reader.nextFrame()) {
            EXPECT_EQ(testing::readIndexPattern(frame->buffer), index++);
        }
        EXPECT_EQ(index, kFrames);
    }
    EXPECT_EQ(filesIn(dir.path()), 2u);  // no temporary file left beside them

    if (testing::haveTool("ffmpeg")) {
        // Both movies in one run of the tool, as its start-up dominates: its description of
        // each input, and a checksum line for every decoded frame, led by the input's number.
        testing::ScratchDir out;
        const std::string frames = out.file("frames.txt");
        std::string inputs;
        std::string maps;
        for (size_t i = 0; i < std::size(kCases); ++i) {
            inputs += " -i " + dir.file(std::string(kCases[i].codecName) + ".mp4");
            maps += " -map " + std::to_string(i) + ":v";
        }
        const std::string log =
            testing::toolOutput("ffmpeg -nostdin -hide_banner -nostats" + inputs + maps +
                                    " -fps_mode passthrough -f framecrc " + frames,
                                true);
        const std::vector<uint8_t> bytes = testing::readBytes(frames);
        const std::string listed(bytes.begin(), bytes.end());
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const auto& c = kCases[i];
            SCOPED_TRACE(c.codecName);
            const size_t at = log.find("Stream #" + std::to_string(i) + ":0");
            ASSERT_NE(at, std::string::npos) << log;
            const std::string stream = log.substr(at, log.find('\n', at) - at);
            EXPECT_NE(stream.find(std::string("Video: ") + c.codecName + " "), std::string::npos)
                << stream;
            EXPECT_NE(stream.find(std::string("(") + c.tag + " / 0x"), std::string::npos) << stream;
            EXPECT_NE(stream.find(", 256x128"), std::string::npos) << stream;
            const std::string lead = std::to_string(i) + ",";
            int decoded = 0;
            std::istringstream lines(listed);
            for (std::string line; std::getline(lines, line);) {
                decoded += line.rfind(lead, 0) == 0;
            }
            EXPECT_EQ(decoded, kFrames);
        }
    }
}

TEST(MovieWriter, ScalesFramesOfAnotherSize) {
    testing::ScratchDir dir;
    MovieWriterSettings settings;
    settings.width = 256;
    settings.height = 128;
    settings.frameDuration = MediaTime{1, 30};
    settings.videoTimescale = 30;
    MovieWriter writer;
    ASSERT_TRUE(writer.start(dir.file("scaled.mp4"), settings).ok());
    auto big = PixelBuffer::create(512, 256);
    for (int i = 0; i < 5; ++i) {
        // The pattern drawn at twice the size lands on the movie's blocks when halved.
        PixelBuffer::ScopedLock lock(big);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 512; ++x) {
                const int bx = x / 64, by = y / 64;
                const uint8_t v =
                    (bx < 8 && by < 2) ? (((i >> (by * 8 + bx)) & 1) ? 240 : 16) : 128;
                uint8_t* p = lock.row(y) + 4 * x;
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        }
    }
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(writer.appendVideoFrame(big, MediaTime{i, 30}).ok());
    }
    ASSERT_TRUE(writer.finish().ok());
    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(dir.file("scaled.mp4")).ok());
    EXPECT_EQ(reader.outputWidth(), 256);
    auto frame = reader.nextFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(testing::readIndexPattern(frame->buffer), 4);
}

TEST(MovieWriter, FailedOrCancelledWriteKeepsThePreviousFile) {
    testing::ScratchDir dir;
    const std::string target = dir.file("keep.mp4");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    MovieWriterSettings settings;
    settings.width = 256;
    settings.height = 128;
    auto frame = PixelBuffer::create(256, 128);
    testing::fillIndexPattern(frame, 1);

    enum class End { Cancel, Destroy, BadSettings, FinishWithoutFrames };
    for (End end : {End::Cancel, End::Destroy, End::BadSettings, End::FinishWithoutFrames}) {
        SCOPED_TRACE(static_cast<int>(end));
        testing::writeBytes(target, old);
        {
            MovieWriter writer;
            MovieWriterSettings s = settings;
            if (end == End::BadSettings) {
                s.width = 255;  // odd: refused
                EXPECT_FALSE(writer.start(target, s).ok());
                EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime{0, 30}).ok());
                EXPECT_FALSE(writer.finish().ok());
                continue;
            }
            ASSERT_TRUE(writer.start(target, s).ok());
            if (end != End::FinishWithoutFrames) {
                for (int i = 0; i < 10; ++i) {
                    ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime{i, 30}).ok());
                }
            }
            if (end == End::Cancel) {
                writer.cancel();
                EXPECT_FALSE(writer.isWriting());
            } else if (end == End::FinishWithoutFrames) {
                EXPECT_FALSE(writer.finish().ok());
            }
        }
        EXPECT_EQ(testing::readBytes(target), old);
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
}

TEST(MovieWriter, RefusesFramesOutOfOrderButGoesOn) {
    testing::ScratchDir dir;
    MovieWriterSettings settings;
    settings.width = 256;
    settings.height = 128;
    MovieWriter writer;
    ASSERT_TRUE(writer.start(dir.file("order.mp4"), settings).ok());
    auto frame = PixelBuffer::create(256, 128);
    auto rgba = PixelBuffer::create(256, 128, PixelFormat::RGBA32);
    testing::fillIndexPattern(frame, 0);
    EXPECT_TRUE(writer.appendVideoFrame(frame, MediaTime{1001, 30000}).ok());
    EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime{1001, 30000}).ok());
    EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime{0, 30000}).ok());
    EXPECT_FALSE(writer.appendVideoFrame(rgba, MediaTime{5000, 30000}).ok());
    EXPECT_FALSE(writer.appendVideoFrame(nullptr, MediaTime{6000, 30000}).ok());
    EXPECT_FALSE(writer.appendAudio(nullptr, 0, MediaTime::zero()).ok());  // no audio track
    EXPECT_TRUE(writer.appendVideoFrame(frame, MediaTime{2002, 30000}).ok());
    EXPECT_EQ(writer.videoFrameCount(), 2);
    ASSERT_TRUE(writer.finish(MediaTime{10010, 30000}).ok());
    MediaAsset asset;
    ASSERT_TRUE(asset.open(dir.file("order.mp4")).ok());
    // The last frame lasts until the end time given to finish.
    EXPECT_EQ(asset.firstTrack(TrackKind::Video)->duration, (MediaTime{9009, 30000}));
}

// Frames are encoded on the writer's own thread while the caller converts the next one and hands
// in sound between frames: every frame arrives in order, the caller may overwrite its buffer right
// after each call, and the sound keeps its length.
TEST(MovieWriter, SoundBetweenFramesWhileTheEncoderRunsAhead) {
    testing::ScratchDir dir;
    MovieWriterSettings settings;
    settings.width = 256;
    settings.height = 128;
    settings.preset = "ultrafast";
    settings.audio = true;
    MovieWriter writer;
    ASSERT_TRUE(writer.start(dir.file("mixed.mp4"), settings).ok());
    const int kFrames = 40;
    const int perFrame = 44100 * 1001 / 30000;
    std::vector<int16_t> sound(static_cast<size_t>(perFrame) * 2, 1000);
    auto frame = PixelBuffer::create(256, 128);
    for (int i = 0; i < kFrames; ++i) {
        testing::fillIndexPattern(frame, i);
        ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime{1001LL * i, 30000}).ok());
        testing::fillIndexPattern(frame, 999);  // the writer must not read it any more
        ASSERT_TRUE(writer
                        .appendAudio(sound.data(), perFrame,
                                     MediaTime{static_cast<int64_t>(perFrame) * i, 44100})
                        .ok());
    }
    ASSERT_TRUE(writer.finish(MediaTime{1001LL * kFrames, 30000}).ok());
    MediaAsset asset;
    ASSERT_TRUE(asset.open(dir.file("mixed.mp4")).ok());
    const MediaTrack* audio = asset.firstTrack(TrackKind::Audio);
    ASSERT_NE(audio, nullptr);
    EXPECT_NEAR(audio->duration.seconds(), kFrames * 1001.0 / 30000, 1024.0 / 44100);
    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(dir.file("mixed.mp4")).ok());
    int index = 0;
    while (auto decoded = reader.nextFrame()) {
        EXPECT_EQ(testing::readIndexPattern(decoded->buffer), index++);
    }
    EXPECT_EQ(index, kFrames);
}

}  // namespace
}  // namespace platform::media
