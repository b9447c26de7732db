/*
 * Writes small MP4 movies and reads them back to check frames, colours, timing, sound and what is
 * left on disk. The usual path is to start a writer with settings, append frames in rising time,
 * finish, then open the result with the asset and frame readers. Frames carry their index as a
 * pattern of light and dark blocks, so a decoded picture tells which frame it was despite lossy
 * coding. The planar colour test instead fills blocks with computed colours and compares decoded
 * samples with a reference worked out in doubles. Each test has its own scratch directory, so
 * counting its entries reveals leftovers.
 */
#include "platform/media/MovieWriter.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Counts the entries directly inside dir, without descending into subdirectories, so a temporary
// file left next to a movie raises the result.
size_t filesIn(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

// Writes the same number of frames with each codec and checks the movies twice, first through the
// project's own readers and then, where installed, through ffmpeg, so an error that writer and
// reader share can still show.
TEST(MovieWriter, RoundTripKeepsCodecSizeFramesAndAudioLength) {
    testing::ScratchDir dir;
    const int kFrames = 15;  // half a second: enough for every frame and the audio to line up
    const struct {
        VideoCodec codec;
        const char* codecName;
        const char* tag;
        // 1001 ticks of 1/30000 s give about 29.97 frames per second; 20 ticks of 1/600 s give
        // exactly 30.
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
        // For H.264 this is 15 * 1001 = 15015 ticks of 1/30000 s, or 0.5005 s; for HEVC 300 ticks
        // of 1/600 s, or 0.5 s.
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
        // The index serves as expected pattern and as count: a lost, repeated or swapped frame
        // fails inside the loop, and frames missing at the end fail the check after it.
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
        // Passthrough mode keeps ffmpeg from repeating or dropping frames to even out the rate, so
        // the checksum lines count exactly what was decoded.
        const std::string log =
            testing::toolOutput("ffmpeg -nostdin -hide_banner -nostats" + inputs + maps +
                                    " -fps_mode passthrough -f framecrc " + frames,
                                true);
        const std::vector<uint8_t> bytes = testing::readBytes(frames);
        const std::string listed(bytes.begin(), bytes.end());
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const auto& c = kCases[i];
            SCOPED_TRACE(c.codecName);
            // ffmpeg describes its inputs before its output, so the first match is the input's
            // stream, even for input 0, whose number the output shares.
            const size_t at = log.find("Stream #" + std::to_string(i) + ":0");
            ASSERT_NE(at, std::string::npos) << log;
            // Cuts out the one line. If no newline follows, npos - at still reaches past the end
            // and substr takes the rest.
            const std::string stream = log.substr(at, log.find('\n', at) - at);
            EXPECT_NE(stream.find(std::string("Video: ") + c.codecName + " "), std::string::npos)
                << stream;
            EXPECT_NE(stream.find(std::string("(") + c.tag + " / 0x"), std::string::npos) << stream;
            EXPECT_NE(stream.find(", 256x128"), std::string::npos) << stream;
            const std::string lead = std::to_string(i) + ",";
            int decoded = 0;
            std::istringstream lines(listed);
            for (std::string line; std::getline(lines, line);) {
                // Searching backwards from position 0 can match only at the start of the line,
                // which makes this a prefix test. Header lines in the framecrc output begin with
                // '#' and so are not counted.
                decoded += line.rfind(lead, 0) == 0;
            }
            EXPECT_EQ(decoded, kFrames);
        }
    }
}

// Feeds 512 x 256 frames to a 256 x 128 movie; the index pattern stays readable only if the writer
// scales the whole picture rather than cropping it.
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
    // Each pass redraws the same buffer, so only the pattern of the last one, 4, remains, and all
    // five movie frames show it.
    for (int i = 0; i < 5; ++i) {
        // The pattern drawn at twice the size lands on the movie's blocks when halved.
        PixelBuffer::ScopedLock lock(big);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 512; ++x) {
                // Blocks of 64 pixels hold one bit each, 8 to a row in two rows, with grey below.
                // For i = 4 only bit 2 is set, so x 128 to 191 of the top row is light, which
                // lands on x 64 to 95 once halved.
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

// A CPU reference of the colour maths: Y'CbCr of R'G'B' in 0..1 as 8-bit samples, and back.
struct Yuv {
    // Kept as doubles so that a reference value can lie between two 8-bit levels.
    double y, u, v;
};
void coefficients(YuvMatrix m, double& kr, double& kb) {
    kr = m == YuvMatrix::BT709 ? 0.2126 : 0.299;
    kb = m == YuvMatrix::BT709 ? 0.0722 : 0.114;
}
// The divisors scale both colour differences to -0.5..0.5. White gives y = 1 and no difference, so
// 235, 128, 128 in limited range and 255, 128, 128 in full range. The result is not rounded or
// clamped.
Yuv samplesOf(const double rgb[3], YuvMatrix m, YuvRange range) {
    double kr, kb;
    coefficients(m, kr, kb);
    const double y = kr * rgb[0] + (1 - kr - kb) * rgb[1] + kb * rgb[2];
    const double pb = (rgb[2] - y) / (2 * (1 - kb));
    const double pr = (rgb[0] - y) / (2 * (1 - kr));
    if (range == YuvRange::Full) {
        return {255 * y, 128 + 255 * pb, 128 + 255 * pr};
    }
    return {16 + 219 * y, 128 + 224 * pb, 128 + 224 * pr};
}
// Inverse of samplesOf. Red and blue follow directly from their differences; green has to come
// last, since it is what remains of the luma after their weighted shares are taken out.
void rgbOf(const Yuv& s, YuvMatrix m, YuvRange range, double rgb[3]) {
    double kr, kb;
    coefficients(m, kr, kb);
    const bool full = range == YuvRange::Full;
    const double y = full ? s.y / 255 : (s.y - 16) / 219;
    const double pb = (s.u - 128) / (full ? 255 : 224);
    const double pr = (s.v - 128) / (full ? 255 : 224);
    rgb[0] = y + 2 * (1 - kr) * pr;
    rgb[2] = y + 2 * (1 - kb) * pb;
    rgb[1] = (y - kr * rgb[0] - kb * rgb[2]) / (1 - kr - kb);
}

// Flat blocks of 32 x 32 movie pixels, each its own colour, so block interiors keep their
// samples through chroma subsampling, scaling and coding.
constexpr int kBlock = 32;
// The colour depends only on the block number, so fillBlocks and the later comparison arrive at
// the same one without sharing a table. Adding 1 keeps block 0 from starting with a zero seed, and
// the unsigned products wrap in a defined way.
Yuv blockColour(int block, YuvMatrix m, YuvRange range) {
    uint32_t seed = 2654435761u * static_cast<uint32_t>(block + 1);
    double rgb[3];
    for (double& c : rgb) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits become a fraction below 1, so each component lies in 0.1..0.9. That
        // keeps the samples well inside 0..255 for both ranges, and the cast to uint8_t in
        // fillBlocks cannot wrap.
        c = 0.1 + 0.8 * static_cast<double>(seed >> 8) / double(1 << 24);
    }
    const Yuv s = samplesOf(rgb, m, range);
    // Rounded here, not when stored, so the reference starts from exactly the levels that the
    // frame holds.
    return {std::round(s.y), std::round(s.u), std::round(s.v)};
}

// Paints all three planes of a 4:2:0 frame. The colour description is read from the frame itself,
// so setYuvColor has to come before this call.
void fillBlocks(const PixelBufferRef& frame, int scale) {
    PixelBuffer::ScopedLock lock(frame);
    const int across = frame->width() / (kBlock * scale);
    for (int plane = 0; plane < 3; ++plane) {
        const int sub = plane == 0 ? 1 : 2;
        for (int y = 0; y < frame->heightOfPlane(plane); ++y) {
            uint8_t* row = frame->planeBaseAddress(plane) +
                           static_cast<size_t>(y) * frame->bytesPerRowOfPlane(plane);
            for (int x = 0; x < frame->widthOfPlane(plane); ++x) {
                // Multiplying by sub turns a chroma position into a luma one, so the three planes
                // agree on block borders. At scale 1, chroma sample (20, 40) stands for luma (40,
                // 80): row 2, column 1, block 2 * 8 + 1 = 17.
                const int block =
                    (y * sub / (kBlock * scale)) * across + x * sub / (kBlock * scale);
                const Yuv c = blockColour(block, frame->yuvMatrix(), frame->yuvRange());
                row[x] = static_cast<uint8_t>(plane == 0 ? c.y : plane == 1 ? c.u : c.v);
            }
        }
    }
}

// Each case describes its source planes by matrix, range and size, while the movie is expected in
// BT.709 limited range every time. Only the first case needs neither conversion nor scaling.
TEST(MovieWriter, PlanarFramesGoInAsTheyAreOrConvertedToTheMoviesColours) {
    const struct {
        const char* name;
        YuvMatrix matrix;
        YuvRange range;
        int scale;  // the frame is this many times the movie's size
        // Levels, after near-lossless coding. A conversion adds the rounding of its result;
        // planes left unconverted would be 12 to 15 levels off on these colours.
        double tolerance;
    } kCases[] = {
        {"BT.709 limited: the planes as they are", YuvMatrix::BT709, YuvRange::Limited, 1, 1},
        {"BT.601 limited", YuvMatrix::BT601, YuvRange::Limited, 1, 2},
        {"BT.709 full", YuvMatrix::BT709, YuvRange::Full, 1, 2},
        {"BT.601 full", YuvMatrix::BT601, YuvRange::Full, 1, 2},
        {"BT.709 limited at twice the size", YuvMatrix::BT709, YuvRange::Limited, 2, 1},
        {"BT.601 full at twice the size", YuvMatrix::BT601, YuvRange::Full, 2, 2},
    };
    testing::ScratchDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MovieWriterSettings settings;
        settings.width = 256;
        settings.height = 128;
        settings.frameDuration = MediaTime{1, 30};
        settings.videoTimescale = 30;
        settings.preset = "ultrafast";
        settings.videoBitRate = 40'000'000;  // near lossless: what is compared is the colour
        const std::string path = dir.file("planar.mp4");
        MovieWriter writer;
        ASSERT_TRUE(writer.start(path, settings).ok());
        auto frame = PixelBuffer::create(256 * c.scale, 128 * c.scale, PixelFormat::YUV420P);
        frame->setYuvColor(c.matrix, c.range);
        fillBlocks(frame, c.scale);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime{i, 30}).ok());
        }
        ASSERT_TRUE(writer.finish().ok());

        VideoFrameReader reader;
        VideoReaderOptions options;
        // Planar output lets the samples be compared as decoded; a detour through RGB would add
        // rounding of its own.
        options.planar = true;
        ASSERT_TRUE(reader.open(path, options).ok());
        int frames = 0;
        while (auto decoded = reader.nextFrame()) {
            ++frames;
            const PixelBufferRef& out = decoded->buffer;
            // The wanted values below hold for BT.709 limited only, so any other description ends
            // the test here instead of yielding misleading differences.
            ASSERT_EQ(out->yuvMatrix(), YuvMatrix::BT709);
            ASSERT_EQ(out->yuvRange(), YuvRange::Limited);
            PixelBuffer::ScopedLock lock(out);
            // Keeps just the largest error of the frame and its place, so a bad conversion gives
            // one message per frame instead of one per sample.
            double worst = 0;
            std::string where;
            for (int block = 0; block < 8 * 4; ++block) {
                double rgb[3];
                // Goes from the rounded source samples to RGB and on to the movie's colours. For
                // the first case this returns the source levels themselves, apart from
                // floating-point error, which the 1e-6 in the final check absorbs.
                rgbOf(blockColour(block, c.matrix, c.range), c.matrix, c.range, rgb);
                const Yuv want = samplesOf(rgb, YuvMatrix::BT709, YuvRange::Limited);
                const double wanted[3] = {want.y, want.u, want.v};
                for (int plane = 0; plane < 3; ++plane) {
                    // Chroma blocks are 16 samples wide. With two left out at each edge, 28 x 28
                    // luma and 12 x 12 chroma samples are compared per block.
                    const int side = plane == 0 ? kBlock : kBlock / 2;
                    const int x0 = (block % 8) * side, y0 = (block / 8) * side;
                    // Two samples in from the edges, where scaling blends neighbours.
                    for (int y = y0 + 2; y < y0 + side - 2; ++y) {
                        for (int x = x0 + 2; x < x0 + side - 2; ++x) {
                            const uint8_t got = out->planeBaseAddress(
                                plane)[static_cast<size_t>(y) * out->bytesPerRowOfPlane(plane) + x];
                            const double off = std::abs(got - wanted[plane]);
                            if (off > worst) {
                                worst = off;
                                where = "plane " + std::to_string(plane) + " at " +
                                        std::to_string(x) + "," + std::to_string(y) + ": " +
                                        std::to_string(got) + " for " +
                                        std::to_string(wanted[plane]);
                            }
                        }
                    }
                }
            }
            EXPECT_LE(worst, c.tolerance + 1e-6) << "frame " << frames << ", " << where;
        }
        EXPECT_EQ(frames, 3);
    }
}

// Puts a small file at the target path first, then ends a write in several ways that must not
// produce a movie.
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
            // The enclosing braces matter: the writer is destroyed at their end, which is the
            // whole of the Destroy case and must come before the directory is inspected.
            MovieWriter writer;
            MovieWriterSettings s = settings;
            if (end == End::BadSettings) {
                s.width = 255;  // odd: refused
                EXPECT_FALSE(writer.start(target, s).ok());
                // After a refused start the writer is not writing, so frames and finish must be
                // refused as well.
                EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime{0, 30}).ok());
                EXPECT_FALSE(writer.finish().ok());
                continue;
            }
            ASSERT_TRUE(writer.start(target, s).ok());
            // A started writer that got no frame must fail in finish rather than put an empty
            // movie in place.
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
        // The one entry is the old file itself; a second would be an abandoned partial movie.
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
}

// A refused call must leave the writer usable: good frames are mixed with bad ones, and only the
// good ones may end up in the movie.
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
    // Times must rise strictly, so the same time again is refused just like an earlier one.
    EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime{1001, 30000}).ok());
    EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime{0, 30000}).ok());
    // This frame and the null one are refused for themselves, not for their times. They must not
    // move the last accepted time either, or the frames at 2002 and 3003 further down would count
    // as late.
    EXPECT_FALSE(writer.appendVideoFrame(rgba, MediaTime{5000, 30000}).ok());
    EXPECT_FALSE(writer.appendVideoFrame(nullptr, MediaTime{6000, 30000}).ok());
    auto planar = PixelBuffer::create(256, 128, PixelFormat::YUV420P);
    testing::fillPlanarIndexPattern(planar, 2);
    EXPECT_FALSE(writer.appendVideoFrame(planar, MediaTime{1001, 30000}).ok());
    EXPECT_FALSE(writer.appendAudio(nullptr, 0, MediaTime::zero()).ok());  // no audio track
    testing::fillIndexPattern(frame, 1);
    EXPECT_TRUE(writer.appendVideoFrame(frame, MediaTime{2002, 30000}).ok());
    EXPECT_TRUE(writer.appendVideoFrame(planar, MediaTime{3003, 30000}).ok());
    EXPECT_EQ(writer.videoFrameCount(), 3);
    // The movie starts with its first frame, so its length is 10010 - 1001 = 9009 ticks.
    ASSERT_TRUE(writer.finish(MediaTime{10010, 30000}).ok());
    MediaAsset asset;
    ASSERT_TRUE(asset.open(dir.file("order.mp4")).ok());
    // The last frame lasts until the end time given to finish.
    EXPECT_EQ(asset.firstTrack(TrackKind::Video)->duration, (MediaTime{9009, 30000}));
    // BGRA and planar frames in one movie, in the order given.
    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(dir.file("order.mp4")).ok());
    std::vector<int> shown;
    while (auto decoded = reader.nextFrame()) {
        shown.push_back(testing::readIndexPattern(decoded->buffer));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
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
    // Integer division gives 1471 of the exact 1471.47. Over 40 frames the sound falls about 19
    // samples, or 0.4 ms, short of the video, far less than the 23 ms tolerance used below.
    const int perFrame = 44100 * 1001 / 30000;
    // Two values for each sample time, one per channel, while appendAudio is given the number of
    // sample times.
    std::vector<int16_t> sound(static_cast<size_t>(perFrame) * 2, 1000);
    auto frame = PixelBuffer::create(256, 128);
    for (int i = 0; i < kFrames; ++i) {
        testing::fillIndexPattern(frame, i);
        ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime{1001LL * i, 30000}).ok());
        testing::fillIndexPattern(frame, 999);  // the writer must not read it any more
        // Sound times count samples at 44100 Hz, so each piece begins exactly where the one before
        // it ended.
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
