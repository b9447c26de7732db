/*
 * Decodes small movies with VideoFrameReader and checks pictures and times separately: the index
 * drawn into each picture tells which frame was decoded, whatever time the reader reports for it.
 * One group of tests runs over a table of clips and covers reading in order, exact seeks and time
 * ranges. The others write their own movie for uneven frame times, scaled and planar output, and
 * files whose times do not start at 0. Each opens a reader on a file in a scratch directory and
 * calls nextFrame() for the frames it wants or until none is left.
 */
#include "platform/media/VideoFrameReader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "MediaTestSupport.h"
#include "platform/YuvConversion.h"
#include "platform/media/MediaAsset.h"

namespace platform::media {
namespace {

using testing::MovieRecipe;
using testing::readIndexPattern;

// The name serves as file name and as part of the test name, so it has to be unique and made of
// characters GoogleTest accepts there, such as letters and digits.
struct Clip {
    const char* name;
    MovieRecipe recipe;
};

// frameTicks counts units of 1/timescale s: at 30000, 1000 ticks give 30 fps and 1001 give 29.97.
MovieRecipe recipe(int32_t timescale, int64_t frameTicks, int frames, int gop, int bframes,
                   VideoCodec codec = VideoCodec::H264, double startSeconds = 0) {
    MovieRecipe s;
    s.timescale = timescale;
    s.frameDuration = MediaTime{frameTicks, timescale};
    s.frames = frames;
    s.gop = gop;
    s.bframes = bframes;
    s.codec = codec;
    s.start = MediaTime::fromSeconds(startSeconds, timescale);
    return s;
}

// The shortest clips have 45 frames, which bounds the fixed indices in the tests below: the seeks
// go up to 44 and the time range reaches 30.
const Clip kClips[] = {
    {"H264At30WithBFrames", recipe(30000, 1000, 75, 30, 3)},
    {"H264At2997LongGop", recipe(30000, 1001, 90, 90, 3)},
    {"HevcAt30", recipe(30000, 1000, 45, 30, 3, VideoCodec::HEVC)},
    {"FirstFrameAtOneSecond", recipe(30000, 1000, 45, 30, 2, VideoCodec::H264, 1.0)},
};

class VideoFrameReaderClip : public ::testing::TestWithParam<Clip> {
protected:
    static void SetUpTestSuite() { dir_ = std::make_unique<testing::ScratchDir>(); }
    static void TearDownTestSuite() { dir_.reset(); }

    // Each clip is written once for the whole suite.
    std::string clipPath() {
        const Clip& clip = GetParam();
        std::string path = dir_->file(std::string(clip.name) + ".mp4");
        if (!written_[clip.name]) {
            // EXPECT and not ASSERT, because the bare return inside ASSERT does not compile in a
            // function that returns a string.
            Status status = testing::writeIndexMovie(path, clip.recipe);
            EXPECT_TRUE(status.ok()) << status.message();
            written_[clip.name] = true;
        }
        return path;
    }
    MediaTime frameTime(int index) const {
        // The recipe's start is not added: the clip that starts at 1 s must still report its first
        // frame at 0. In the 29.97 fps clip frame 30 is at 30030/30000 = 1.001 s.
        const MediaTime d = GetParam().recipe.frameDuration;
        return MediaTime{d.value * index, d.timescale};
    }

    static std::unique_ptr<testing::ScratchDir> dir_;
    static std::map<std::string, bool> written_;
};
std::unique_ptr<testing::ScratchDir> VideoFrameReaderClip::dir_;
std::map<std::string, bool> VideoFrameReaderClip::written_;

TEST_P(VideoFrameReaderClip, ReadsEveryFrameInOrderWithItsTime) {
    const std::string path = clipPath();
    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path).ok());
    EXPECT_EQ(reader.frameDuration(), GetParam().recipe.frameDuration);
    int expected = 0;
    while (auto frame = reader.nextFrame()) {
        ASSERT_EQ(readIndexPattern(frame->buffer), expected) << "frame " << expected;
        EXPECT_EQ(frame->time, frameTime(expected)) << "frame " << expected;
        EXPECT_EQ(frame->buffer->width(), 256);
        ++expected;
    }
    // An empty result ends the loop whatever its cause, so the state has to show that the reader
    // got to the end and did not stop on an error.
    EXPECT_EQ(reader.state(), VideoFrameReader::State::Completed) << reader.status().message();
    EXPECT_EQ(expected, GetParam().recipe.frames);
}

TEST_P(VideoFrameReaderClip, SeeksToExactFrames) {
    const std::string path = clipPath();
    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path).ok());
    const int last = GetParam().recipe.frames - 1;
    // Backwards and forwards, on and off key frames.
    for (int target : {last, 0, 31, 1, 29, 30, 44, 17, last - 1}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(reader.seekToFrame(target).ok());
        auto frame = reader.nextFrame();
        ASSERT_TRUE(frame.has_value()) << reader.status().message();
        EXPECT_EQ(readIndexPattern(frame->buffer), target);
        EXPECT_EQ(frame->time, frameTime(target));
        EXPECT_EQ(reader.frameIndexForTime(frame->time), target);
        // Reading on shows that the seek left the reader in sequence; the last frame has none
        // after it.
        if (target < last) {
            auto following = reader.nextFrame();
            ASSERT_TRUE(following.has_value());
            EXPECT_EQ(readIndexPattern(following->buffer), target + 1);
        }
    }
}

TEST_P(VideoFrameReaderClip, TimeRangeGivesFramesWhoseIntervalMeetsIt) {
    const std::string path = clipPath();
    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path).ok());
    // From the middle of frame 10 for 20.5 frame lengths: frames 10 to 30.
    const MediaTime d = GetParam().recipe.frameDuration;
    const MediaTime start{d.value * 10 + d.value / 2, d.timescale};
    // At 30 fps the range is 10500 to 31000 ticks, and frame 31 begins at 31000, so the end must
    // not count as inside. With 1001 ticks a frame the halves round down: 10510 + 20520 = 31030,
    // one tick before frame 31 at 31031. Both give 21 frames.
    const MediaTime length{d.value * 20 + d.value / 2, d.timescale};
    ASSERT_TRUE(reader.setTimeRange(start, length).ok());
    std::vector<int> seen;
    while (auto frame = reader.nextFrame()) {
        seen.push_back(readIndexPattern(frame->buffer));
    }
    ASSERT_EQ(seen.size(), 21u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], static_cast<int>(10 + i));
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoFrameReaderClip, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoFrameReader, VariableFrameRateKeepsEachFramesTime) {
    testing::ScratchDir dir;
    MovieRecipe s;
    s.timescale = 90000;
    s.frameDuration = MediaTime{3000, 90000};
    s.bframes = 2;
    // Irregular steps, one frame lasting a whole second.
    for (int64_t t : {0, 3000, 9000, 10500, 13500, 103500, 106500, 108000, 111000, 114000}) {
        s.times.push_back(MediaTime{t, 90000});
    }
    const std::string path = dir.file("vfr.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(path, s).ok());

    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path).ok());
    // 1500 ticks is the shortest gap in the list, as from 9000 to 10500, and not the 3000 set in
    // the recipe.
    EXPECT_EQ(reader.frameDuration(), (MediaTime{1500, 90000}));
    size_t i = 0;
    while (auto frame = reader.nextFrame()) {
        ASSERT_LT(i, s.times.size());
        EXPECT_EQ(readIndexPattern(frame->buffer), static_cast<int>(i));
        EXPECT_EQ(frame->time, s.times[i]);
        ++i;
    }
    EXPECT_EQ(i, s.times.size());
    // A time inside the long frame gives that frame first.
    ASSERT_TRUE(reader.setTimeRange(MediaTime::fromSeconds(0.6, 90000)).ok());
    // 0.6 s is 54000 ticks, between frame 4 at 13500 and frame 5 at 103500. The frame keeps its
    // own time and is not moved up to the start of the range.
    auto frame = reader.nextFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(readIndexPattern(frame->buffer), 4);
    EXPECT_EQ(frame->time, s.times[4]);
}

TEST(VideoFrameReader, ScalesToTheOutputSizeFromAReusedPool) {
    testing::ScratchDir dir;
    MovieRecipe s;
    s.frames = 20;
    const std::string path = dir.file("scaled.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(path, s).ok());
    VideoFrameReader reader;
    VideoReaderOptions options;
    options.outputWidth = 512;  // height follows the aspect ratio
    ASSERT_TRUE(reader.open(path, options).ok());
    EXPECT_EQ(reader.outputHeight(), 256);
    int index = 0;
    // The frame is destroyed at the end of each pass, before the next nextFrame(), which lets its
    // buffer be used again. Collecting the frames here would break the limit on the pool checked
    // below.
    while (auto frame = reader.nextFrame()) {
        EXPECT_EQ(frame->buffer->width(), 512);
        EXPECT_EQ(readIndexPattern(frame->buffer, 256), index++);
    }
    EXPECT_EQ(index, 20);
    // Frames let go at once come back to the pool: a handful of buffers serve every frame.
    EXPECT_LE(reader.pool()->allocatedCount(), 2u);
}

// Planes copied as the decoder made them (natural size) or scaled into 4:2:0 (another size)
// show the same pictures as the BGRA frames, from a pool that is reused.
TEST(VideoFrameReader, PlanarFramesShowTheSamePicturesAtEverySize) {
    testing::ScratchDir dir;
    MovieRecipe s;
    s.frames = 12;
    const std::string path = dir.file("planar.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(path, s).ok());
    for (const int outputWidth : {0, 512}) {
        SCOPED_TRACE("output width " + std::to_string(outputWidth));
        VideoFrameReader reader;
        VideoReaderOptions options;
        options.planar = true;
        options.outputWidth = outputWidth;
        ASSERT_TRUE(reader.open(path, options).ok());
        int index = 0;
        while (auto frame = reader.nextFrame()) {
            ASSERT_TRUE(frame->buffer->isPlanar());
            EXPECT_EQ(frame->buffer->width(), reader.outputWidth());
            // The planes are converted to BGRA so that the index check of the other tests applies
            // to them too.
            auto bgra = PixelBuffer::create(frame->buffer->width(), frame->buffer->height());
            {
                PixelBuffer::ScopedLock planes(frame->buffer);
                PixelBuffer::ScopedLock out(bgra);
                ASSERT_TRUE(YuvConversion::toBgra(*frame->buffer, out.data(), bgra->bytesPerRow()));
            }
            EXPECT_EQ(readIndexPattern(bgra, outputWidth > 0 ? s.width : 0), index++);
        }
        EXPECT_EQ(index, 12);
        EXPECT_LE(reader.pool()->allocatedCount(), 2u);
    }
}

TEST(VideoFrameReader, NonZeroContainerStartIsTheOrigin) {
    if (!testing::haveTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg tool not installed";
    }
    testing::ScratchDir dir;
    MovieRecipe s;
    s.frames = 40;
    const std::string mp4 = dir.file("plain.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(mp4, s).ok());
    // A transport stream starting 10 s in, and an MP4 whose edit list drops the first 7 frames.
    const std::string ts = dir.file("late.ts");
    // Frame 7 begins at 7/30 = 0.23333 s, just after the cut at 0.2333 s, so it is the first one
    // shown. The streams are copied, not encoded again, so the pictures keep their indices.
    const std::string cut = dir.file("cut.mp4");
    // Both from one run of the tool (its start-up costs more than the copying).
    ASSERT_EQ(
        testing::runTool("ffmpeg -v error -y -i " + mp4 + " -ss 0.2333 -i " + mp4 +
                         " -map 0 -c copy -output_ts_offset 10 " + ts + " -map 1 -c copy " + cut),
        0);
    const struct {
        std::string path;
        int firstIndex;
    } kCases[] = {{ts, 0}, {cut, 7}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        VideoFrameReader reader;
        ASSERT_TRUE(reader.open(c.path).ok());
        auto first = reader.nextFrame();
        ASSERT_TRUE(first.has_value()) << reader.status().message();
        EXPECT_EQ(readIndexPattern(first->buffer), c.firstIndex);
        // Both files must count from the first frame shown, though the transport stream's own
        // times are shifted by 10 s.
        EXPECT_NEAR(first->time.seconds(), 0.0, 1e-6);
        // Frame numbers count from the first shown frame as well: 5 is picture 5 in the transport
        // stream and picture 12 in the cut file.
        ASSERT_TRUE(reader.seekToFrame(5).ok());
        auto fifth = reader.nextFrame();
        ASSERT_TRUE(fifth.has_value());
        EXPECT_EQ(readIndexPattern(fifth->buffer), c.firstIndex + 5);
    }
}

}  // namespace
}  // namespace platform::media
