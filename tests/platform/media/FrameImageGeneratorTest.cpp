/*
 * Identifies pictures by content: every movie frame carries its own index as a block pattern, so
 * an image can be checked against the time it was asked for. The fixture writes a fresh 90-frame
 * movie before each test, and each test opens its own generator on it. Batches answer through a
 * callback whose return value decides whether the next time is attempted.
 */
#include "platform/media/FrameImageGenerator.h"

#include <gtest/gtest.h>

#include "MediaTestSupport.h"

namespace platform::media {
namespace {

class FrameImageGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::MovieRecipe s;
        s.frames = 90;
        // Key frames come at most 45 frames apart, so the requests reach into both halves of the
        // movie and need jumps in each direction.
        s.gop = 45;
        s.frameDuration = MediaTime{1001, 30000};
        ASSERT_TRUE(testing::writeIndexMovie(path_, s).ok());
    }
    static MediaTime frame(int n) { return MediaTime{1001LL * n, 30000}; }
    testing::ScratchDir dir_;
    // Must stay below dir_, because members are initialised in declaration order and this one
    // calls dir_.file().
    const std::string path_ = dir_.file("strip.mp4");
};

TEST_F(FrameImageGeneratorTest, AnswersTheExactFrameForEachTimeInOrder) {
    FrameImageGenerator generator;
    ASSERT_TRUE(generator.open(path_, 512, 256).ok());
    // A strip around frame 40, then jumps back and far ahead.
    const std::vector<int> wanted = {38, 39, 40, 41, 42, 43, 5, 88, 0};
    std::vector<MediaTime> times;
    for (int n : wanted) {
        times.push_back(frame(n));
    }
    std::vector<int> got;
    generator.imagesAtTimes(times, [&](size_t index, const Status& status, const auto& image) {
        EXPECT_TRUE(status.ok()) << status.message();
        EXPECT_EQ(image.actualTime, times[index]);
        EXPECT_EQ(image.buffer->width(), 512);
        // The 256-column pattern comes back 512 wide, so the reader scales by 2 and samples the
        // first block around (32, 32) instead of (16, 16).
        got.push_back(testing::readIndexPattern(image.buffer, 256));
        return true;
    });
    EXPECT_EQ(got, wanted);
}

TEST_F(FrameImageGeneratorTest, ScalesStopsAndReportsMissingFrames) {
    FrameImageGenerator generator;
    ASSERT_TRUE(generator.open(path_, 120, 120, false).ok());
    FrameImageGenerator::Image image;
    ASSERT_TRUE(generator.firstImage(image).ok());
    // The source is 256 x 128, so a 120 x 120 result shows that passing false gives up the aspect
    // ratio.
    EXPECT_EQ(image.buffer->width(), 120);
    EXPECT_EQ(image.buffer->height(), 120);
    // Half-way into frame 7 is still frame 7.
    ASSERT_TRUE(generator.imageAtTime(MediaTime{1001 * 7 + 500, 30000}, image).ok());
    // Frame 7 covers 7007 up to 8008 in 1/30000 s; the request is 7507, and the answer reports the
    // frame's own start.
    EXPECT_EQ(image.actualTime, frame(7));
    EXPECT_FALSE(generator.imageAtTime(frame(500), image).ok());

    size_t answered = 0;
    generator.imagesAtTimes({frame(1), frame(2), frame(3)},
                            [&](size_t, const Status&, const auto&) {
                                ++answered;
                                return false;  // stop after the first
                            });
    EXPECT_EQ(answered, 1u);
    answered = 0;
    generator.imagesAtTimes({frame(1), frame(600), frame(3)},
                            [&](size_t, const Status&, const auto&) {
                                ++answered;
                                return true;
                            });
    EXPECT_EQ(answered, 2u);  // the failed one ends the batch
    // Cancelling outlasts the call: a batch started afterwards answers nothing, so this check has
    // to come last.
    generator.cancel();
    answered = 0;
    generator.imagesAtTimes({frame(1)}, [&](size_t, const Status&, const auto&) {
        ++answered;
        return true;
    });
    EXPECT_EQ(answered, 0u);
}

}  // namespace
}  // namespace platform::media
