/*
 * Runs the time-lapse job on generated JPEG stills in a temporary folder and reads the finished
 * movie back frame by frame. A test writes its stills, starts the job and waits for the end code,
 * while progress and code arrive through callbacks on the main queue and gather in a shared
 * outcome. The checks cover frame times, progress, size caps, failures that must leave existing
 * files as they were, stopping, and the camera data in the movie. Jobs of one object run one after
 * another, which the stop test uses to know when a stopped job is over.
 */
#include "output/TimeLapseJob.h"

#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "kit/KitTestSupport.h"
#include "media/AtomYoutube.h"
#include "media/DvFileInfo.h"
#include "platform/media/JpegEncoder.h"
#include "platform/media/VideoFrameReader.h"

namespace output {
namespace {

using platform::media::MediaTime;

// What one job reported on the main queue.
struct Outcome {
    std::vector<double> progress;
    // Empty until the job ends, and empty for good when the job was stopped.
    std::optional<int> code;
};

class TimeLapseJobTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }

    // Stills of one size whose grey level tells their place in the list.
    std::vector<std::string> writeStills(int count, int width, int height) const {
        std::vector<std::string> paths;
        platform::media::JpegEncoder encoder;
        for (int i = 0; i < count; ++i) {
            auto frame = platform::PixelBuffer::create(width, height);
            {
                // The lock ends with this block, before the encoder reads the frame.
                platform::PixelBuffer::ScopedLock lock(frame);
                // Still 0 is 0, still 29 is 232, and still 30 starts at 0 again, which keeps the
                // value within a byte.
                std::memset(frame->baseAddress(), 8 * (i % 30), frame->dataSize());
            }
            paths.push_back(path("still" + std::to_string(i) + ".jpg"));
            EXPECT_TRUE(encoder
                            .encodeToFile(frame, 90, platform::media::JpegEncoder::Chroma::Quarter,
                                          paths.back())
                            .ok());
        }
        return paths;
    }

    // Starts a job; the outcome fills in as the main queue runs its reports.
    std::shared_ptr<Outcome> start(std::vector<std::string> stills, const std::string& output) {
        // Both callbacks hold their own share of the outcome, so a report that arrives after the
        // test let go of it still writes to a live object.
        auto outcome = std::make_shared<Outcome>();
        job.imagesToMovieOutput(std::move(stills), output,
                                {[outcome](double f) { outcome->progress.push_back(f); },
                                 [outcome](int code) { outcome->code = code; }});
        return outcome;
    }

    static bool waitForEnd(const std::shared_ptr<Outcome>& outcome) {
        // False when the limit passes first, so callers assert on it before reading the code.
        return kittest::waitUntil([&] { return outcome->code.has_value(); }, 60000);
    }

    // Reads the movie to its end and returns every frame's start time. end is overwritten with
    // each frame and so finishes as the last frame's time plus duration; width and height are
    // filled only when both are asked for.
    static std::vector<MediaTime> frameTimes(const std::string& movie, MediaTime* end = nullptr,
                                             int* width = nullptr, int* height = nullptr) {
        platform::media::VideoFrameReader reader;
        EXPECT_TRUE(reader.open(movie).ok());
        std::vector<MediaTime> times;
        while (auto frame = reader.nextFrame()) {
            times.push_back(frame->time);
            if (end) {
                *end = frame->time + frame->duration;
            }
            if (width && height && frame->buffer) {
                *width = frame->buffer->width();
                *height = frame->buffer->height();
            }
        }
        return times;
    }

    // Declared before the job, so it is destroyed after it and the folder outlasts the job that
    // writes there.
    QTemporaryDir folder;
    TimeLapseJob job;
};

TEST_F(TimeLapseJobTest, EveryStillIsOneFrameAtThirtyFramesASecond) {
    const auto stills = writeStills(30, 64, 32);
    const std::string movie = path("CreateVideo.mp4");
    const auto outcome = start(stills, movie);
    ASSERT_TRUE(waitForEnd(outcome));
    ASSERT_EQ(outcome->code, TimeLapseJob::kWritten);
    ASSERT_EQ(outcome->progress.size(), 30u);
    EXPECT_DOUBLE_EQ(outcome->progress.back(), 1.0);

    MediaTime end;
    int width = 0;
    int height = 0;
    const auto times = frameTimes(movie, &end, &width, &height);
    ASSERT_EQ(times.size(), 30u);
    for (int k = 0; k < 30; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(times[k], (MediaTime{k, 30}));
    }
    // The last still keeps its thirtieth of a second.
    EXPECT_EQ(end, (MediaTime{30, 30}));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
}

TEST_F(TimeLapseJobTest, ProgressIsTheShareOfStillsDone) {
    const auto outcome = start(writeStills(12, 32, 32), path("progress.mp4"));
    ASSERT_TRUE(waitForEnd(outcome));
    ASSERT_EQ(outcome->progress.size(), 12u);
    // The third report of twelve: 3 / 12.
    EXPECT_DOUBLE_EQ(outcome->progress[2], 0.25);
}

TEST_F(TimeLapseJobTest, MovieSizeComesFromTheFirstStillWithinItsShapesCaps) {
    // A 2:1, 16:9 or square still keeps its shape when capped, as 5760 x 2880 becomes 3840 x 1920.
    // The other large shapes here end at 2880 x 2160, even 6000 x 4000, which is 3:2. Sizes within
    // the cap stay, except that odd sides drop to even: 63 x 31 gives 62 x 30.
    const struct {
        int width;
        int height;
        TimeLapseJob::Size expect;
    } kCases[] = {
        {4000, 3000, {2880, 2160}}, {5760, 2880, {3840, 1920}}, {3840, 3840, {2880, 2880}},
        {4096, 2160, {2880, 2160}}, {1920, 1080, {1920, 1080}}, {7680, 4320, {3840, 2160}},
        {2880, 2880, {2880, 2880}}, {3840, 1920, {3840, 1920}}, {6000, 4000, {2880, 2160}},
        {1921, 1081, {1920, 1080}}, {63, 31, {62, 30}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(TimeLapseJob::clipMaxSize(c.width, c.height), c.expect);
    }
}

TEST_F(TimeLapseJobTest, AFailedJobLeavesTheEarlierFileAndTheInputsAlone) {
    auto stills = writeStills(4, 32, 32);
    {
        std::ofstream broken(path("broken.jpg"), std::ios::binary);
        broken << "not a picture";
    }
    const std::string movie = path("CreateVideo.mp4");
    {
        std::ofstream earlier(movie, std::ios::binary);
        earlier << "earlier movie";
    }
    const struct {
        const char* name;
        std::vector<std::string> stills;
        std::string output;
    } kCases[] = {
        {"a still in the middle does not decode",
         {stills[0], stills[1], path("broken.jpg"), stills[3]},
         movie},
        {"the first still does not decode", {path("broken.jpg"), stills[0]}, movie},
        {"a still is missing", {stills[0], path("missing.jpg")}, movie},
        {"no stills", {}, movie},
        {"the output is one of the stills", {stills[0], stills[1]}, stills[1]},
        {"the output is a still reached another way",
         {stills[0], stills[1]},
         folder.path().toStdString() + "/./still1.jpg"},
    };
    // Kept from before the first job, because two of the cases name this still as the output and
    // must not change a byte of it.
    std::ifstream before(stills[1], std::ios::binary);
    const std::string stillBytes((std::istreambuf_iterator<char>(before)), {});
    // One job object serves all cases, so a failure must also leave it able to start again.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto outcome = start(c.stills, c.output);
        ASSERT_TRUE(waitForEnd(outcome));
        EXPECT_EQ(outcome->code, TimeLapseJob::kFailed);
        std::ifstream earlier(movie, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(earlier)), {}), "earlier movie");
        std::ifstream still(stills[1], std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(still)), {}), stillBytes);
    }
    // Nothing but the stills, the broken one and the earlier movie is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

TEST_F(TimeLapseJobTest, AStoppedJobReportsNothingAndLeavesNoMovie) {
    const std::string movie = path("stopped.mp4");
    const auto stopped = start(writeStills(40, 64, 32), movie);
    job.stop();
    // The queue is serial: once the next job has reported, the stopped one has ended.
    const auto next = start({}, path("next.mp4"));
    ASSERT_TRUE(waitForEnd(next));
    // Runs whatever is still waiting on the main queue, so a late report of the stopped job would
    // show up in the checks.
    kittest::pump();
    EXPECT_FALSE(stopped->code.has_value());
    EXPECT_FALSE(std::filesystem::exists(movie));
    // Only the stills are left: no movie and no half-written hidden file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 40);
}

TEST_F(TimeLapseJobTest, TheMovieTakesTheCameraBoxesOfItsFirstStill) {
    const std::string movie = path("CreateVideo.mp4");
    const auto outcome = start(writeStills(3, 64, 32), movie);
    ASSERT_TRUE(waitForEnd(outcome));
    ASSERT_EQ(outcome->code, TimeLapseJob::kWritten);

    media::dv_file_info first{};
    first.Width = 64;
    first.Height = 32;
    first.IsQX212 = 3;
    first.VRmode = 0;
    media::AtomYoutube atoms;
    ASSERT_TRUE(atoms.modifyUdtaTagWithLensParamInfoOpe(movie, first, "TimeLapse").ok());
    // Zeroed, so the buffer pointers released below hold a defined value even if reading fills
    // nothing in.
    media::dv_file_info reread{};
    EXPECT_EQ(media::GetDvFileInfoFromFile(movie.c_str(), &reread), 1);
    EXPECT_EQ(reread.IsQX212, 3);
    media::DeleteGyroBuffer(reread.GyroBuffer, reread.PoseOffsetBuffer);
    // Rewriting the boxes must leave the frames readable: three stills, three frames.
    EXPECT_EQ(frameTimes(movie).size(), 3u);
}

}  // namespace
}  // namespace output
