/*
 * Checks how a list of input files is judged before it is combined: which message each row gets,
 * which row the others are compared with and whether OK may be enabled. The suite fixture writes
 * small camera movies and stills once, and the table test passes them by name through check, which
 * reads the files. Rules these files do not reach are tested through checkRows on rows filled in
 * by hand. The remaining tests look at the kept file information and at the comparison of paths
 * that finds the output among the inputs.
 */
#include "output/CombineListCheck.h"

#include <QTemporaryDir>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "fixtures/CameraClips.h"
#include "platform/media/MovieWriter.h"

namespace output {
namespace {

using Mode = CombineListCheck::Mode;

// Camera clips and stills of a few kinds, made once for the whole suite.
class CombineListCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by pointer so that the folder is removed when the suite ends and not at program
        // exit. The file helper goes through this pointer, so it has to be set before the first
        // clip is made.
        folder = new QTemporaryDir;
        // ASSERT_TRUE may only be used where nothing is returned, and on failure it leaves just
        // this lambda; the suite setup goes on with the next file.
        const auto clip = [](const std::string& name, int w, int h, int type, bool audio) {
            fixtures::ClipRecipe recipe;
            recipe.width = w;
            recipe.height = h;
            recipe.frames = 10;
            recipe.cameraType = type;
            recipe.audio = audio;
            ASSERT_TRUE(fixtures::writeCameraMovie(file(name), recipe).ok()) << name;
        };
        const auto still = [](const std::string& name, int w, int h, int type, int vr) {
            fixtures::ClipRecipe recipe;
            recipe.width = w;
            recipe.height = h;
            recipe.cameraType = type;
            recipe.vrMode = vr;
            ASSERT_TRUE(fixtures::writeCameraStill(file(name), recipe).ok()) << name;
        };
        // Three clips alike in every property serve as the baseline. Most of the others differ
        // from them in one property, so that the status a row gets can be put down to a single
        // rule.
        clip("a.mp4", 64, 32, 3, false);
        clip("b.mp4", 64, 32, 3, false);
        clip("c.mp4", 64, 32, 3, false);
        clip("square.mp4", 32, 32, 3, false);
        clip("single-lens.mp4", 64, 32, 1, false);
        clip("sound.mp4", 64, 32, 3, true);
        clip("clip.mov", 64, 32, 3, false);
        clip("output.mp4", 64, 32, 3, false);
        // Gives the output file a second name, to show that the output is recognised by the file
        // it leads to and not by its spelling.
        std::filesystem::create_symlink(file("output.mp4"), file("link-to-output.mp4"));
        still("s1.jpg", 64, 32, 3, 0);
        still("s2.jpg", 64, 32, 3, 0);
        still("small.jpg", 32, 16, 3, 0);
        still("dual.jpg", 64, 32, 3, 2);
        still("single-lens.jpg", 64, 32, 1, 0);
        // A movie with no camera boxes at all.
        platform::media::MovieWriter writer;
        platform::media::MovieWriterSettings settings;
        settings.width = 64;
        settings.height = 32;
        settings.preset = "ultrafast";
        ASSERT_TRUE(writer.start(file("plain.mp4"), settings).ok());
        auto frame = platform::PixelBuffer::create(64, 32);
        // The frame times are i/30 s. A few frames are enough, since this movie only has to be
        // readable without being a camera file.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(writer.appendVideoFrame(frame, {i, 30}).ok());
        }
        ASSERT_TRUE(writer.finish().ok());
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static std::string file(const std::string& name) {
        return folder->filePath(QString::fromStdString(name)).toStdString();
    }

    static QTemporaryDir* folder;
};

QTemporaryDir* CombineListCheckTest::folder = nullptr;

// An empty status means the row passed. The first usable row is the base for the others: with
// "plain.mp4" in front, row 1 becomes the base and "b.mp4" is compared with "a.mp4", but the
// refused row still keeps OK off. Joining needs at least two rows, while a video can be made from
// one still.
TEST_F(CombineListCheckTest, EveryRowGetsTheFirstRuleThatApplies) {
    const std::string E1 = CombineListCheck::kNotUsable;
    const std::string Out = CombineListCheck::kIsTheOutput;
    const struct {
        const char* name;
        Mode mode;
        std::vector<std::string> files;
        std::vector<std::string> expect;
        int firstUsable;
        bool ok;
    } kCases[] = {
        {"join: empty list", Mode::JoinVideos, {}, {}, -1, false},
        {"join: one clip is not enough", Mode::JoinVideos, {"a.mp4"}, {""}, 0, false},
        {"join: three like clips",
         Mode::JoinVideos,
         {"a.mp4", "b.mp4", "c.mp4"},
         {"", "", ""},
         0,
         true},
        {"join: a first row that is no camera file",
         Mode::JoinVideos,
         {"plain.mp4", "a.mp4", "b.mp4"},
         {E1, "", ""},
         1,
         false},
        {"join: another size",
         Mode::JoinVideos,
         {"a.mp4", "square.mp4"},
         {"", "STR_Error3"},
         0,
         false},
        {"join: another camera",
         Mode::JoinVideos,
         {"a.mp4", "single-lens.mp4"},
         {"", "STR_Error2"},
         0,
         false},
        {"join: sound in one clip only",
         Mode::JoinVideos,
         {"a.mp4", "sound.mp4"},
         {"", "STR_Error5"},
         0,
         false},
        {"join: a .mov is never read as a movie",
         Mode::JoinVideos,
         {"a.mp4", "clip.mov"},
         {"", E1},
         0,
         false},
        {"join: a still", Mode::JoinVideos, {"a.mp4", "s1.jpg"}, {"", E1}, 0, false},
        {"join: the output itself", Mode::JoinVideos, {"a.mp4", "output.mp4"}, {"", Out}, 0, false},
        {"join: the output through a link",
         Mode::JoinVideos,
         {"a.mp4", "link-to-output.mp4"},
         {"", Out},
         0,
         false},
        {"join: no usable file", Mode::JoinVideos, {"plain.mp4", "s1.jpg"}, {E1, E1}, -1, false},
        {"video: one still is enough", Mode::CreateVideo, {"s1.jpg"}, {""}, 0, true},
        {"video: like stills", Mode::CreateVideo, {"s1.jpg", "s2.jpg"}, {"", ""}, 0, true},
        {"video: another size",
         Mode::CreateVideo,
         {"s1.jpg", "small.jpg"},
         {"", "STR_Error3"},
         0,
         false},
        {"video: another VR mode",
         Mode::CreateVideo,
         {"s1.jpg", "dual.jpg"},
         {"", "STR_Error11"},
         0,
         false},
        {"video: another camera",
         Mode::CreateVideo,
         {"s1.jpg", "single-lens.jpg"},
         {"", "STR_Error2"},
         0,
         false},
        {"video: a camera movie is no still",
         Mode::CreateVideo,
         {"a.mp4", "s1.jpg"},
         {E1, ""},
         1,
         false},
        {"video: a movie that is no camera file",
         Mode::CreateVideo,
         {"s1.jpg", "plain.mp4"},
         {"", E1},
         0,
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        for (const auto& name : c.files) {
            paths.push_back(file(name));
        }
        // The output is the same existing file in every case, so the cases that list it or its
        // link meet the output rule and the others do not.
        const auto result = CombineListCheck::check(c.mode, paths, file("output.mp4"));
        EXPECT_EQ(result.statusKeys, c.expect);
        EXPECT_EQ(result.firstUsableRow, c.firstUsable);
        EXPECT_EQ(result.okEnabled, c.ok);
        // File information is kept exactly when there is a usable row; callers must not expect it
        // when the row is -1.
        EXPECT_EQ(result.fileInfoBase.has_value(), c.firstUsable >= 0);
    }
}

// The rules the fixture files cannot reach (frame rate, stabilisation), on rows as read.
TEST(CombineListCheckRows, FrameRateAndStabilisationRulesInTheirPlace) {
    using Row = CombineListCheck::Row;
    // Builds a row as if a movie had been read successfully. The frame rate is scale / duration,
    // and the defaults describe a type 3 camera clip without stabilisation that is not the output.
    const auto movie = [](int w, int h, uint64_t scale, uint64_t duration, int eis = 0,
                          int type = 3, bool isOutput = false) {
        Row row;
        row.result = media::kDvFileMovie;
        row.info.Width = w;
        row.info.Height = h;
        row.info.IsQX212 = type;
        row.info.TimeScale = scale;
        row.info.TimeDuration = duration;
        row.info.UseEIS = eis;
        row.isOutput = isOutput;
        return row;
    };
    // Rates are compared by value: 30000/1001 is about 29.97 and differs from 30, while 30000/1000
    // and 30/1 are equal. A duration of 0 gives no rate and makes the row unusable. Two cases
    // break two rules at once to fix the order: the output is reported before a missing camera
    // type, and a 32 x 32 clip at 25 frames per second is reported for its size. Stabilisation
    // matters for the square clips but not for the 2:1 ones.
    const struct {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::string> expect;
    } kCases[] = {
        {"another frame rate",
         {movie(64, 32, 30000, 1001), movie(64, 32, 30000, 1000)},
         {"", "STR_Error4"}},
        {"the same rate in other units",
         {movie(64, 32, 30000, 1000), movie(64, 32, 30, 1)},
         {"", ""}},
        {"no frame length", {movie(64, 32, 30, 1), movie(64, 32, 30, 0)}, {"", "STR_Error1"}},
        {"square clips differing in stabilisation",
         {movie(32, 32, 30, 1, 0), movie(32, 32, 30, 1, 1)},
         {"", "STR_Error6"}},
        {"2:1 clips differing in stabilisation",
         {movie(64, 32, 30, 1, 0), movie(64, 32, 30, 1, 1)},
         {"", ""}},
        {"the output before the camera type",
         {movie(64, 32, 30, 1), movie(64, 32, 30, 1, 0, 0, true)},
         {"", "IDS_ERR_INVALID_INPUT_FILENAME"}},
        {"a movie of no camera",
         {movie(64, 32, 30, 1), movie(64, 32, 30, 1, 0, 0)},
         {"", "STR_Error1"}},
        {"size before frame rate",
         {movie(64, 32, 30, 1), movie(32, 32, 25, 1)},
         {"", "STR_Error3"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto result = CombineListCheck::checkRows(Mode::JoinVideos, c.rows, true);
        EXPECT_EQ(result.statusKeys, c.expect);
    }
}

TEST_F(CombineListCheckTest, TheFirstUsableFileIsKeptWithoutItsSamples) {
    const auto result =
        CombineListCheck::check(Mode::JoinVideos, {file("a.mp4"), file("b.mp4")}, "");
    ASSERT_TRUE(result.fileInfoBase);
    EXPECT_EQ(result.fileInfoBase->Width, 64);
    EXPECT_EQ(result.fileInfoBase->IsQX212, 3);
    // The kept information must not carry a pointer to the motion samples, so it can be held
    // without regard to who owns that buffer.
    EXPECT_EQ(result.fileInfoBase->GyroBuffer, nullptr);
    EXPECT_TRUE(result.stitchFile);
    EXPECT_FLOAT_EQ(CombineListCheck::frameRate(*result.fileInfoBase), 30.0f);
    // Without an output OK stays off.
    EXPECT_FALSE(result.okEnabled);

    const auto square =
        CombineListCheck::check(Mode::JoinVideos, {file("square.mp4")}, file("x.mp4"));
    // The camera type is the same as before; only the shape changed from 64 x 32 to 32 x 32, and
    // that alone clears stitchFile.
    EXPECT_FALSE(square.stitchFile);
}

// Covers files that exist and files that do not. Neither "new.mp4" nor the folder "sub" is ever
// created, so those paths have to be matched by resolving "sub/.." in the text. Two missing files
// with different names must not count as the same.
TEST_F(CombineListCheckTest, SameFileSeesThroughLinksAndSpellings) {
    const struct {
        std::string a;
        std::string b;
        bool same;
    } kCases[] = {
        {file("output.mp4"), file("link-to-output.mp4"), true},
        {file("output.mp4"), folder->path().toStdString() + "/./output.mp4", true},
        {file("output.mp4"), file("a.mp4"), false},
        {file("new.mp4"), folder->path().toStdString() + "/sub/../new.mp4", true},
        {file("new.mp4"), file("other.mp4"), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(CombineListCheck::sameFile(c.a, c.b), c.same);
    }
}

}  // namespace
}  // namespace output
