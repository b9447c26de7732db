/*
 * Runs trims and still copies on small generated camera files and inspects what lands on disk. A
 * test opens a source in the player, sets a range if it needs one, and hands save an output path.
 * Movies are written in the background and finish through callbacks while the main queue is
 * pumped; stills, refusals and a full disk are settled before save returns. The fixture collects
 * the callbacks and the new-thumbnail notices, and the folder listing shows whether a work file
 * was left behind.
 */
#include "viewer/TrimCopyController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ViewerTestSupport.h"
#include "fixtures/CameraClips.h"
#include "kit/MySystemUtil.h"
#include "media/AtomYoutube.h"
#include "media/DvFileInfo.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/FileURL.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/media/Mp4UserData.h"
#include "platform/media/VideoFrameReader.h"

namespace {

namespace fs = std::filesystem;
using viewer::TrimCopyController;
using viewertest::pumpUntil;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, so comparing two missing files would succeed.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Gives each test its own folder and player, and turns callbacks and notices into lists that can
// be checked for count as well as content.
class TrimCopyControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array is needed because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/zss-trim-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        callbacks.progress = [this](float p) { progress.push_back(p); };
        callbacks.completed = [this](const std::string& out) { completed.push_back(out); };
        callbacks.saveFailed = [this](const std::string& name) { failed.push_back(name); };
        callbacks.diskFull = [this] { ++diskFull; };
    }
    void TearDown() override {
        // Removes the free-space source a test may have installed. It is set through a static
        // function and may refer to that test's locals, so it must not outlive the test.
        kit::MySystemUtil::setFreeSpaceSourceForTesting({});
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(folder, ec);
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }

    // Writes a 60-frame clip, which is two seconds at the 30 frames a second the range checks
    // count on. It returns a value and so can only use EXPECT; after a failed write the test goes
    // on and stumbles when it opens the file.
    std::string clip(const std::string& name, int width, int height, int vrMode, bool pose) {
        fixtures::ClipRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.frames = 60;
        recipe.cameraType = 3;
        recipe.vrMode = vrMode;
        recipe.pose = pose;
        recipe.audio = true;
        EXPECT_TRUE(fixtures::writeCameraMovie(file(name), recipe).ok());
        return file(name);
    }
    // Opening finishes later, so the status is awaited by pumping. A failed ASSERT here leaves
    // only this helper, and the calling test still carries on.
    void open(const std::string& path) {
        ASSERT_TRUE(player.openFileIndex(path, 0));
        ASSERT_TRUE(pumpUntil([&] { return player.getStatus(0) == 1; }));
    }
    // Every name in the folder, hidden ones too.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) {
            out.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order; sorting lets the tests compare against a literal
        // list.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The browser is told of a new file by its file URL.
    int thumbnailNotices(const std::string& output) const {
        // Counts the matches instead of looking for one, so a notice sent twice is caught.
        return static_cast<int>(
            std::count(notices.begin(), notices.end(), platform::FileURL::fromPath(output)));
    }

    std::string folder;
    media::MyAVPlayer player;
    TrimCopyController::Callbacks callbacks;
    std::vector<float> progress;
    std::vector<std::string> completed;
    std::vector<std::string> failed;
    int diskFull = 0;
    std::vector<std::string> notices;
    // Declared after the list of notices that its handler fills, so that list exists before the
    // first notice can arrive.
    platform::NotificationCenter::Token token =
        platform::NotificationCenter::defaultCenter().addObserver(
            viewer::MSG_MyMultiAddThumbnail, this, [this](const platform::Notification& n) {
                const std::string* url = n.userInfo.get(media::key::kOutputURL).string();
                // A notice without a URL is still logged, as an empty string, so that tests
                // expecting no notice at all would see it.
                notices.push_back(url ? *url : std::string());
            });
};

// The user-data boxes of a movie by type.
std::vector<platform::media::UserDataBox> userData(const std::string& movie) {
    std::vector<platform::media::UserDataBox> boxes;
    // A failed read is reported here, but the boxes gathered so far are returned and the caller
    // goes on.
    EXPECT_TRUE(platform::media::Mp4UserData::read(movie, boxes).ok());
    return boxes;
}

// Taking an array of five characters lets only a four-letter literal with its closing null
// compile, which is the length a box type must have.
size_t boxesOfType(const std::vector<platform::media::UserDataBox>& boxes, const char (&type)[5]) {
    const uint32_t code = platform::media::UserDataBox::fourCC(type);
    return static_cast<size_t>(std::count_if(boxes.begin(), boxes.end(),
                                             [code](const auto& b) { return b.type == code; }));
}

bool isSpherical(const std::string& movie) {
    const auto box = media::AtomYoutube::sphericalBox();
    // Skips the box's first 8 bytes, its size and type, and looks for the remaining content
    // anywhere in the file.
    return readAll(movie).find(std::string(box.begin() + 8, box.end())) != std::string::npos;
}

TEST_F(TrimCopyControllerTest, TrimStaysACameraMovieOfTheRange) {
    // The spherical column is true only for a 2:1 picture with vrMode 0: 128x72 fails on shape,
    // and the dual clip fails on mode although it is 128x64.
    struct Case {
        const char* name;
        int width, height, vrMode;
        bool pose, spherical;
    };
    for (const Case& c :
         {Case{"pano.mp4", 128, 64, 0, true, true},
          Case{"still-camera.mp4", 128, 64, 0, false, true},
          Case{"dual.mp4", 128, 64, 2, true, false}, Case{"wide.mp4", 128, 72, 0, true, false}}) {
        SCOPED_TRACE(c.name);
        const std::string source = clip(c.name, c.width, c.height, c.vrMode, c.pose);
        const std::string sourceBytes = readAll(source);
        open(source);
        // The middle second of the two, so both ends are cut: 0.5 to 1.5 at 30 frames a second
        // leaves about 30 frames.
        player.setTrimingStart(0.5);
        player.setTrimingEnd(1.5);
        TrimCopyController trim(player, this, callbacks);
        const std::string output = TrimCopyController::createOutputURL(player, "mp4");
        // The proposed name is the source's stem with (1), because the source itself already holds
        // the plain name.
        EXPECT_EQ(fs::path(output).filename().string(),
                  fs::path(source).stem().string() + "(1).mp4");
        ASSERT_EQ(trim.save(output), TrimCopyController::Start::Started);
        ASSERT_TRUE(pumpUntil([&] { return !trim.isRunning(); }, std::chrono::seconds(60)));

        ASSERT_EQ(completed, std::vector<std::string>{output});
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(thumbnailNotices(output), 1);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 1.0f);
        // The trim may only read its source; its bytes are compared with those taken before the
        // file was opened.
        EXPECT_EQ(readAll(source), sourceBytes);

        media::dv_file_info got;
        ASSERT_EQ(media::GetDvFileInfoFromFile(output.c_str(), &got), media::kDvFileMovie);
        // The camera type written by the recipe has to come through the trim.
        EXPECT_EQ(got.IsQX212, 3);
        EXPECT_EQ(got.VRmode, player.getVRMode(0)) << c.vrMode;
        EXPECT_EQ(got.TimeDuration, player.getTimeDuration(0));
        // The samples are copied out before the next line releases the buffer they live in;
        // swapping the two would read freed memory.
        const std::vector<uint8_t> pose(got.GyroBuffer, got.GyroBuffer + got.GyroBufferSize);
        media::DeleteGyroBuffer(got.GyroBuffer, got.PoseOffsetBuffer);

        const auto boxes = userData(output);
        EXPECT_EQ(boxesOfType(boxes, "sver"), 1u);
        // The copy carries the range of the samples; the fix-up rewrites them only for 2:1.
        EXPECT_EQ(boxesOfType(boxes, "pose"), c.pose ? 1u : 0u);
        if (c.pose) {
            // One resting sample a frame: the kept second holds 30 of the source's 60.
            EXPECT_NEAR(media::AtomYoutube::readValueOffset(pose, 16), 30.0, 1.0);
        }
        EXPECT_EQ(isSpherical(output), c.spherical);

        platform::media::VideoFrameReader reader;
        ASSERT_TRUE(reader.open(output).ok());
        int frames = 0;
        // Counts by decoding, so the number reflects frames that can be shown and not merely what
        // the headers claim.
        while (reader.nextFrame()) {
            ++frames;
        }
        EXPECT_NEAR(frames, 30, 1);
        // Only the source and the new movie: no hidden work file is left.
        EXPECT_EQ(names(), (std::vector<std::string>{fs::path(output).filename().string(),
                                                     fs::path(source).filename().string()}));

        // The cases share one player and one folder. The file is closed before it is deleted, and
        // the logs are emptied so that the next case can expect exactly one entry. The list of
        // failures is not cleared, since it must stay empty throughout.
        player.deallocPlayerModule(0);
        fs::remove(source);
        fs::remove(output);
        completed.clear();
        progress.clear();
        notices.clear();
    }
}

// The fix-up of a 2:1 movie writes the samples of the range again; they and the copied frames
// follow one rule, also where the range starts or ends inside a frame.
TEST_F(TrimCopyControllerTest, TwoToOneTrimKeepsOneMotionSampleSetPerShownFrame) {
    const std::string source = clip("pano.mp4", 128, 64, 0, true);
    open(source);
    // The frame in which the range starts is kept whole. At 30 frames a second 0.54 falls at 16.2,
    // so frames 16 to 29 remain, which is 14; 1 + 1/90 falls at 30.33, so frames 30 to 44 remain,
    // which is 15.
    const struct {
        double start, end;
        uint32_t frames;
    } kCases[] = {
        {0.54, 1.0, 14},
        {1.0 + 1.0 / 90.0, 1.5, 15},
        {0.5, 1.5, 30},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        // The source stays open between the cases; only the range changes.
        player.setTrimingStart(c.start);
        player.setTrimingEnd(c.end);
        TrimCopyController trim(player, this, callbacks);
        const std::string output = file("out.mp4");
        ASSERT_EQ(trim.save(output), TrimCopyController::Start::Started);
        ASSERT_TRUE(pumpUntil([&] { return !trim.isRunning(); }, std::chrono::seconds(60)));
        ASSERT_EQ(completed, std::vector<std::string>{output});
        media::dv_file_info got;
        ASSERT_EQ(media::GetDvFileInfoFromFile(output.c_str(), &got), media::kDvFileMovie);
        const std::vector<uint8_t> pose(got.GyroBuffer, got.GyroBuffer + got.GyroBufferSize);
        media::DeleteGyroBuffer(got.GyroBuffer, got.PoseOffsetBuffer);
        // The sample count is compared exactly here, and the decoded frames below have to match
        // the same number.
        EXPECT_EQ(media::AtomYoutube::readValueOffset(pose, 16), c.frames);
        platform::media::VideoFrameReader reader;
        ASSERT_TRUE(reader.open(output).ok());
        uint32_t frames = 0;
        while (reader.nextFrame()) {
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        // Every case writes to the same path, so the output is removed to let the next one start
        // without it.
        fs::remove(output);
        completed.clear();
    }
}

TEST_F(TrimCopyControllerTest, WithoutAnOpenFileTheNameIsMadeInTheWorkingFolder) {
    const std::string working = file("ZELMAR Sphere Studio");
    fs::create_directory(working);
    // The stream is a temporary, closed at the end of the statement, so the file is on disk before
    // a name is chosen. It takes the plain name and forces the (1).
    std::ofstream(working + "/NewVideo.mp4") << "x";
    player.setDefaultURL(platform::FileURL::fromPath(working));
    EXPECT_EQ(TrimCopyController::createOutputURL(player, "mp4"), working + "/NewVideo(1).mp4");
}

TEST_F(TrimCopyControllerTest, TheOpenFileIsNeverTheTarget) {
    const std::string source = clip("clip.mp4", 128, 64, 0, true);
    const std::string sourceBytes = readAll(source);
    fs::create_symlink(source, file("link.mp4"));
    // The folder has to exist, or the spelling that goes through sub and back would not resolve to
    // the clip.
    fs::create_directory(file("sub"));
    open(source);
    TrimCopyController trim(player, this, callbacks);
    // Four spellings lead to one file: the plain path, one with a dot, one through a subfolder and
    // a symbolic link. Comparing the strings would catch only the first, and writing to any of the
    // others would destroy the open movie.
    for (const std::string& spelling :
         {source, folder + "/./clip.mp4", folder + "/sub/../clip.mp4", file("link.mp4")}) {
        SCOPED_TRACE(spelling);
        failed.clear();
        EXPECT_EQ(trim.save(spelling), TrimCopyController::Start::Refused);
        EXPECT_FALSE(trim.isRunning());
        // A refusal calls saveFailed once, before save returns; nothing has been pumped yet.
        EXPECT_EQ(failed.size(), 1u);
    }
    // Runs whatever was queued, so that a late notice or completion would show in the checks
    // below.
    platform::MainQueue::drain();
    EXPECT_EQ(readAll(source), sourceBytes);
    EXPECT_EQ(names(), (std::vector<std::string>{"clip.mp4", "link.mp4", "sub"}));
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(completed.empty());
}

TEST_F(TrimCopyControllerTest, StopLeavesNoFileAndNoNotice) {
    const std::string source = clip("clip.mp4", 128, 64, 0, true);
    open(source);
    player.setTrimingStart(0.0);
    player.setTrimingEnd(2.0);
    // An earlier file at the chosen path survives the stopped trim.
    const std::string output = file("out.mp4");
    std::ofstream(output) << "earlier";
    {
        // The inner scope destroys the controller before the last drain, so a callback still
        // queued at that point would run without it and be noticed.
        TrimCopyController trim(player, this, callbacks);
        ASSERT_EQ(trim.save(output), TrimCopyController::Start::Started);
        trim.stop();
        // The controller must count as stopped as soon as stop returns, with no pumping in
        // between.
        EXPECT_FALSE(trim.isRunning());
        platform::MainQueue::drain();
    }
    platform::MainQueue::drain();
    // The listing proves that no work file remains, and the earlier content below proves that the
    // output path was not touched.
    EXPECT_EQ(names(), (std::vector<std::string>{"clip.mp4", "out.mp4"}));
    EXPECT_EQ(readAll(output), "earlier");
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(completed.empty());
    EXPECT_TRUE(failed.empty());
}

TEST_F(TrimCopyControllerTest, TooLittleSpaceWritesNothing) {
    const std::string source = clip("clip.mp4", 128, 64, 0, false);
    open(source);
    player.setTrimingStart(0.0);
    player.setTrimingEnd(2.0);
    // The smallest movie's floor counts even for a tiny source.
    std::vector<std::string> asked;
    // Reports one byte less than the minimum, the largest whole amount that still has to be turned
    // down.
    kit::MySystemUtil::setFreeSpaceSourceForTesting([&asked](const std::string& path) {
        asked.push_back(path);
        return TrimCopyController::kMovieMinimumSpace - 1.0;
    });
    TrimCopyController trim(player, this, callbacks);
    EXPECT_EQ(trim.save(file("out.mp4")), TrimCopyController::Start::DiskFull);
    // The space is asked for once per save, and the refusal comes before any file is created.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(diskFull, 1);
    EXPECT_EQ(names(), std::vector<std::string>{"clip.mp4"});
}

TEST_F(TrimCopyControllerTest, StillCopyIsCompleteAtOnce) {
    fixtures::ClipRecipe recipe;
    recipe.width = 64;
    recipe.height = 32;
    recipe.cameraType = 3;
    const std::string still = file("shot.jpg");
    ASSERT_TRUE(fixtures::writeCameraStill(still, recipe).ok());
    ASSERT_TRUE(player.openImageIndex(still, 0));
    // The image is taken up later, so the test waits until the player reports its path.
    ASSERT_TRUE(pumpUntil([&] { return player.getFileURL(0) == still; }));
    TrimCopyController copy(player, this, callbacks);
    const std::string output = TrimCopyController::createOutputURL(player, "jpg");
    EXPECT_EQ(output, file("shot(1).jpg"));
    // A still is copied within the call: save returns Completed instead of Started, and progress
    // has the single value 1.
    EXPECT_EQ(copy.save(output), TrimCopyController::Start::Completed);
    EXPECT_EQ(progress, std::vector<float>{1.0f});
    EXPECT_EQ(completed, std::vector<std::string>{output});
    EXPECT_EQ(thumbnailNotices(output), 1);
    EXPECT_EQ(readAll(output), readAll(still));
    // The open file is refused as a target for stills too, and the listing shows the refusal added
    // nothing.
    EXPECT_EQ(copy.save(still), TrimCopyController::Start::Refused);
    EXPECT_EQ(names(), (std::vector<std::string>{"shot(1).jpg", "shot.jpg"}));
}

}  // namespace
