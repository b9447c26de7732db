/*
 * Runs the join and time-lapse dialog against small clips and stills generated in a temporary
 * folder, and checks the list, the proposed output name, the progress shown and the movie written.
 * The folder is stored as the current directory before a dialog is built, because the dialog
 * derives its output name from that setting. A test then makes its inputs, adds them through a
 * scripted file chooser, starts the job with OK and waits for the state to become kFinished before
 * it looks at the result. Calling OK while a job runs stops it. Digests taken when the inputs are
 * made are compared again at teardown.
 */
#include "output/DialogCombine.h"

#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "fixtures/CameraClips.h"
#include "kit/FileChooser.h"
#include "kit/KitStrings.h"
#include "kit/KitTestSupport.h"
#include "media/AtomYoutube.h"
#include "platform/FileURL.h"
#include "platform/UserDefaults.h"
#include "platform/media/Mp4UserData.h"
#include "platform/media/VideoFrameReader.h"

namespace output {
namespace {

using platform::media::UserDataBox;

// GoogleTest builds a new fixture for each test, so each gets an empty folder. The CURRENT_DIR
// setting and the chooser script are shared by the whole process, so the constructor overwrites
// the first and the destructor clears the second.
class DialogCombineTest : public ::testing::Test {
protected:
    DialogCombineTest() {
        // Stored as the folder chooser and start-up store it.
        const std::string url = platform::FileURL::fromPath(folder.path().toStdString());
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and does
        // not compile in a constructor.
        EXPECT_TRUE(platform::UserDefaults::standard().set("CURRENT_DIR", url).ok());
    }
    // The script is static state: left in place, it would answer the file panel of the next test
    // with this test's files.
    ~DialogCombineTest() override { kit::FileChooser::setScriptForTesting(nullptr); }

    // No job may change an input: each is as it was made.
    void TearDown() override {
        for (const auto& [path, digest] : inputs_) {
            EXPECT_EQ(contentDigest(path), digest) << path;
        }
    }
    // Hashes the whole file as one string. A file that cannot be opened reads as empty, so an
    // input that a job deleted shows up as a changed digest too. std::hash is stable within one
    // run, which is all the comparison needs.
    static size_t contentDigest(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::hash<std::string>()(std::string((std::istreambuf_iterator<char>(in)), {}));
    }

    std::string file(const std::string& name) const {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }
    // Writes a camera movie and records its digest after the write, so TearDown compares with the
    // finished file. The name chooses the shape: "square.mp4" is 32 by 32, other names give 64 by
    // 32. Without pose the clip has no motion samples. The camera type 3 set here is what the
    // finished movie's IsQX212 is checked against.
    std::string clip(const std::string& name, bool pose = true, int frames = 10, int vrMode = 0) {
        fixtures::ClipRecipe recipe;
        recipe.width = name == "square.mp4" ? 32 : 64;
        recipe.height = 32;
        recipe.frames = frames;
        recipe.cameraType = 3;
        recipe.pose = pose;
        recipe.vrMode = vrMode;
        EXPECT_TRUE(fixtures::writeCameraMovie(file(name), recipe).ok());
        inputs_[file(name)] = contentDigest(file(name));
        return file(name);
    }
    // The time-lapse counterpart of clip(): a 64 by 32 picture with the same camera type, also
    // registered for the digest check.
    std::string still(const std::string& name) {
        fixtures::ClipRecipe recipe;
        recipe.width = 64;
        recipe.height = 32;
        recipe.cameraType = 3;
        EXPECT_TRUE(fixtures::writeCameraStill(file(name), recipe).ok());
        inputs_[file(name)] = contentDigest(file(name));
        return file(name);
    }
    // Adds the files through the dialog's Add button, as the file panel would choose them.
    static void add(DialogCombine& dialog, const std::vector<std::string>& files) {
        QStringList chosen;
        for (const auto& f : files) {
            chosen << QString::fromStdString(f);
        }
        // The list is captured by value because the script outlives this call. It stays installed
        // and ignores the request, so a later Browse would get the same files until another script
        // replaces it.
        kit::FileChooser::setScriptForTesting(
            [chosen](const kit::FileChooser::Request&) { return chosen; });
        dialog.btn_add->click();
    }
    // Keeps duplicates and the order in which the boxes were read, so count() can tell a box
    // written once from one written for each input.
    static std::vector<uint32_t> userDataTypes(const std::string& movie) {
        std::vector<UserDataBox> boxes;
        EXPECT_TRUE(platform::media::Mp4UserData::read(movie, boxes).ok());
        std::vector<uint32_t> types;
        for (const auto& box : boxes) {
            types.push_back(box.type);
        }
        return types;
    }
    // The array reference accepts just four characters and the closing null, so a box name of the
    // wrong length fails to compile.
    static int count(const std::vector<uint32_t>& types, const char (&type)[5]) {
        return static_cast<int>(std::count(types.begin(), types.end(), UserDataBox::fourCC(type)));
    }
    // How often the spherical-video box's payload stands in the movie's bytes.
    static int sphericalBoxes(const std::string& movie) {
        const auto box = media::AtomYoutube::sphericalBox();
        std::ifstream in(movie, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The first eight bytes of an MP4 box are its size and type, so the search uses what
        // follows them. Building the strings from iterator ranges keeps the zero bytes in both.
        const std::string needle(box.begin() + 8, box.end());
        int found = 0;
        for (size_t at = bytes.find(needle); at != std::string::npos;
             at = bytes.find(needle, at + 1)) {
            ++found;
        }
        return found;
    }
    // Only the inputs and earlier files are left: no partial movie of a job.
    size_t filesInFolder() const {
        // Hidden files count as well, so a leftover with a dot name would be noticed. Directories
        // do not count, and neither does anything inside them.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size();
    }

    // Deletes the folder and its contents when the fixture is destroyed, which is after TearDown
    // has read the inputs again.
    QTemporaryDir folder;
    QRect owner{100, 100, 800, 600};
    // Path to digest. Making a clip again under the same name replaces its entry.
    std::map<std::string, size_t> inputs_;
};

// JoinVideo.mp4 and JoinVideo(1).mp4 are taken, so the first free name is JoinVideo(2).mp4. Both
// must exist before the dialog is built, since the name is read straight after construction.
TEST_F(DialogCombineTest, ProposesTheNextFreeNameAndATabSwitchClearsTheList) {
    std::ofstream(file("JoinVideo.mp4")) << "x";
    std::ofstream(file("JoinVideo(1).mp4")) << "x";
    DialogCombine dialog(owner, nullptr);
    EXPECT_EQ(dialog.getOutputURL(), platform::FileURL::fromPath(file("JoinVideo(2).mp4")));
    EXPECT_EQ(dialog.txt_outputfile->text(), "JoinVideo(2).mp4");
    EXPECT_FALSE(dialog.btn_OK->isEnabled());
    {
        // An older setting's plain path names the same folder.
        ASSERT_TRUE(platform::UserDefaults::standard()
                        .set("CURRENT_DIR", folder.path().toStdString())
                        .ok());
        const DialogCombine older(owner, nullptr);
        EXPECT_EQ(older.getOutputURL(), platform::FileURL::fromPath(file("JoinVideo(2).mp4")));
    }

    add(dialog, {clip("a.mp4"), clip("b.mp4")});
    EXPECT_EQ(dialog.tbl_data->rowCount(), 2);
    EXPECT_TRUE(dialog.btn_OK->isEnabled());

    // The time-lapse tab has its own base name. No CreateVideo.mp4 exists in the folder, so it is
    // proposed without a number. OK goes off again because the switch emptied the list.
    dialog.btn_tab_tl->click();
    EXPECT_EQ(dialog.getMode(), 1);
    EXPECT_EQ(dialog.tbl_data->rowCount(), 0);
    EXPECT_EQ(dialog.getOutputURL(), platform::FileURL::fromPath(file("CreateVideo.mp4")));
    EXPECT_EQ(dialog.btn_tab_tl->getBgState(), 1);
    EXPECT_EQ(dialog.btn_tab_jv->getBgState(), 0);
    EXPECT_FALSE(dialog.btn_OK->isEnabled());

    // A clip in a time-lapse list is refused, and shown red with its reason.
    add(dialog, {file("a.mp4")});
    EXPECT_FALSE(dialog.btn_OK->isEnabled());
    EXPECT_EQ(dialog.tbl_data->rows()[0].status, kit::KitStrings::localized("STR_Error1"));
}

// Follows one list through its edits and expects the rows' status and the OK button to be right
// after each, with no separate call to check again.
TEST_F(DialogCombineTest, ListButtonsAndBrowseRunTheCheckAgain) {
    DialogCombine dialog(owner, nullptr);
    const std::string a = clip("a.mp4");
    const std::string b = clip("b.mp4");
    add(dialog, {a, b, clip("square.mp4")});
    // The square clip is last and selected after the add; it differs in size.
    EXPECT_FALSE(dialog.btn_OK->isEnabled());
    // The order goes from a, b, square to a, square, b. The selection moves with the row, which is
    // why the Remove below takes out the square clip and leaves two clips of equal size.
    dialog.btn_up->click();
    EXPECT_EQ(dialog.tbl_data->rows()[1].file.fileName(), "square.mp4");
    EXPECT_EQ(dialog.tbl_data->rows()[1].status, kit::KitStrings::localized("STR_Error3"));
    dialog.btn_remove->click();
    EXPECT_EQ(dialog.tbl_data->rowCount(), 2);
    EXPECT_TRUE(dialog.btn_OK->isEnabled());

    // Browse to one of the inputs: that row is refused.
    kit::FileChooser::setScriptForTesting(
        [b](const kit::FileChooser::Request&) { return QStringList{QString::fromStdString(b)}; });
    dialog.btn_path->click();
    EXPECT_EQ(dialog.txt_outputfile->text(), "b.mp4");
    EXPECT_EQ(dialog.tbl_data->rows()[1].status,
              kit::KitStrings::localized("IDS_ERR_INVALID_INPUT_FILENAME"));
    EXPECT_FALSE(dialog.btn_OK->isEnabled());

    // A cancelled file panel changes nothing; Clear empties the list.
    kit::FileChooser::setScriptForTesting(
        [](const kit::FileChooser::Request&) { return QStringList{}; });
    dialog.btn_path->click();
    // The output is still b.mp4 from the Browse before, not the name proposed at the start.
    EXPECT_EQ(dialog.getOutputURL(), platform::FileURL::fromPath(b));
    dialog.btn_clear->click();
    EXPECT_EQ(dialog.tbl_data->rowCount(), 0);
    EXPECT_FALSE(dialog.btn_OK->isEnabled());
}

// The one test that goes through runModal(), which blocks until the dialog is closed. Both button
// presses therefore come from timers that fire inside its event loop.
TEST_F(DialogCombineTest, JoinsClipsWithTheirMotionSamplesAndVersionInAModalRun) {
    DialogCombine dialog(owner, nullptr);
    add(dialog, {clip("a.mp4", true, 100), clip("b.mp4", true, 200), clip("c.mp4", true, 50)});
    ASSERT_TRUE(dialog.btn_OK->isEnabled());
    const size_t before = filesInFolder();

    // OK starts, and Finish ends the run once the join is through.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.btn_OK->click();
        EXPECT_EQ(dialog.txt_export->text(), "  0%");
        EXPECT_EQ(dialog.btn_OK->_btnstr, kit::KitStrings::localized("STR_Stop_2"));
    });
    // Polls the state, because the second press must wait for kFinished: pressed earlier, the same
    // button would stop the join. The timer stops itself first so that Finish is pressed once.
    auto* finisher = new QTimer(&dialog);
    QObject::connect(finisher, &QTimer::timeout, &dialog, [&dialog, finisher] {
        if (dialog.getState() == DialogCombine::kFinished) {
            finisher->stop();
            dialog.btn_OK->click();
        }
    });
    finisher->start(20);
    EXPECT_EQ(dialog.runModal(), 1);

    EXPECT_EQ(dialog.txt_export->text(), "100%");
    EXPECT_EQ(dialog.btn_OK->_btnstr, kit::KitStrings::localized("STR_Finish"));
    const std::string movie = file("JoinVideo.mp4");
    ASSERT_EQ(dialog.getOutputURL(), platform::FileURL::fromPath(movie));
    EXPECT_EQ(filesInFolder(), before + 1);
    media::dv_file_info info;
    ASSERT_EQ(media::GetDvFileInfoFromFile(movie.c_str(), &info), media::kDvFileMovie);
    EXPECT_EQ(info.IsQX212, 3);
    EXPECT_EQ(info.GyroBufferSize, 16836);
    // The file info call fills these buffers and leaves them to the caller to release.
    media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
    const auto types = userDataTypes(movie);
    // Three inputs go in, yet the joined movie carries one box of each type rather than one per
    // clip.
    EXPECT_EQ(count(types, "sver"), 1);
    EXPECT_EQ(count(types, "pose"), 1);

    platform::media::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(movie).ok());
    int frames = 0;
    while (reader.nextFrame()) {
        ++frames;
    }
    // 100 + 200 + 50 frames: nothing is dropped or repeated where the clips meet.
    EXPECT_EQ(frames, 350);
    // A 2:1 picture that is not two fisheye pictures is marked spherical.
    EXPECT_EQ(sphericalBoxes(movie), 1);
}

// The clips are 64 by 32 as in the join above, so the picture shape is the same and vrMode 2 alone
// accounts for the missing box.
TEST_F(DialogCombineTest, TwoFisheyePicturesGetNoSphericalBox) {
    DialogCombine dialog(owner, nullptr);
    add(dialog, {clip("a.mp4", true, 10, 2), clip("b.mp4", true, 10, 2)});
    dialog.dialogOk();
    ASSERT_TRUE(
        kittest::waitUntil([&] { return dialog.getState() == DialogCombine::kFinished; }, 60000));
    ASSERT_EQ(dialog.getResult(), 1);
    EXPECT_EQ(sphericalBoxes(file("JoinVideo.mp4")), 0);
}

// Motion samples are all or nothing: one clip of three without them is enough to leave the pose
// box out, while the version box is still written.
TEST_F(DialogCombineTest, AClipWithoutSamplesLeavesTheJoinWithTheVersionAlone) {
    DialogCombine dialog(owner, nullptr);
    add(dialog, {clip("a.mp4"), clip("still-camera.mp4", false), clip("c.mp4")});
    dialog.dialogOk();
    ASSERT_TRUE(
        kittest::waitUntil([&] { return dialog.getState() == DialogCombine::kFinished; }, 60000));
    ASSERT_EQ(dialog.getResult(), 1);
    const auto types = userDataTypes(file("JoinVideo.mp4"));
    EXPECT_EQ(count(types, "sver"), 1);
    EXPECT_EQ(count(types, "pose"), 0);
}

TEST_F(DialogCombineTest, StopLeavesNoMovieAndALateCompletionIsIgnored) {
    DialogCombine dialog(owner, nullptr);
    add(dialog, {clip("a.mp4"), clip("b.mp4")});
    const size_t before = filesInFolder();
    dialog.dialogOk();
    // The second call finds the job running and stops it. The dialog reports kFinished with result
    // 0 and no output at once, before the job itself has ended.
    dialog.dialogOk();
    EXPECT_EQ(dialog.getState(), DialogCombine::kFinished);
    EXPECT_EQ(dialog.getResult(), 0);
    EXPECT_EQ(dialog.getOutputURL(), std::nullopt);
    EXPECT_EQ(dialog.btn_OK->_btnstr, kit::KitStrings::localized("STR_Finish"));
    // The job winds down after the dialog has already finished. Waiting for it puts the file
    // checks after its clean-up, and shows that its completion does not overwrite result 0.
    ASSERT_TRUE(kittest::waitUntil([&] { return !dialog.isJoinRunning(); }, 60000));
    EXPECT_EQ(dialog.getResult(), 0);
    EXPECT_EQ(filesInFolder(), before);
    EXPECT_FALSE(std::filesystem::exists(file("JoinVideo.mp4")));
}

// The output name was settled when the dialog was built, so the directory created afterwards
// blocks it instead of moving the proposal to JoinVideo(1).mp4. A directory with a file in it
// cannot be replaced by a movie, and the job ends with -1, distinct from the 0 of a stop.
TEST_F(DialogCombineTest, AJobThatCannotTakeTheOutputsPlaceFailsAndLeavesNothing) {
    DialogCombine dialog(owner, nullptr);
    add(dialog, {clip("a.mp4"), clip("b.mp4")});
    // Something that is no movie stands where the output should go and cannot be replaced.
    std::filesystem::create_directory(file("JoinVideo.mp4"));
    std::ofstream(file("JoinVideo.mp4/keep.txt")) << "keep";
    const size_t before = filesInFolder();
    dialog.dialogOk();
    ASSERT_TRUE(
        kittest::waitUntil([&] { return dialog.getState() == DialogCombine::kFinished; }, 60000));
    EXPECT_EQ(dialog.getResult(), -1);
    EXPECT_EQ(filesInFolder(), before);
    EXPECT_TRUE(std::filesystem::exists(file("JoinVideo.mp4/keep.txt")));
}

TEST_F(DialogCombineTest, ProgressStaysBelowCompletionUntilTheJobIsThrough) {
    DialogCombine dialog(owner, nullptr);
    add(dialog, {clip("a.mp4"), clip("b.mp4")});
    dialog.dialogOk();
    // The reports come back on the main thread; none has been handled yet.
    const struct {
        double fraction;
        const char* text;
        double bar;
    } kCases[] = {
        {0.0, "  0%", 0.0},     {0.5, " 50%", 0.5},   {0.994, " 99%", 0.994},
        {0.999, " 99%", 0.995}, {1.0, " 99%", 0.995},
    };
    // The bar is capped at 0.995 and the text drops the fraction: 0.994 passes unchanged and reads
    // 99, while 0.999 and 1.0 both become 0.995, where 99.5 still reads 99. The full 100% is left
    // to the finished state checked below.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fraction);
        dialog.setProgress(c.fraction);
        EXPECT_EQ(dialog.txt_export->text(), c.text);
        EXPECT_DOUBLE_EQ(dialog.prog_export->getProgress(), c.bar);
    }
    ASSERT_TRUE(
        kittest::waitUntil([&] { return dialog.getState() == DialogCombine::kFinished; }, 60000));
    EXPECT_EQ(dialog.txt_export->text(), "100%");
    EXPECT_DOUBLE_EQ(dialog.prog_export->getProgress(), 1.0);
}

// Here the dialog is destroyed while its stopped job may still be running, so the count is kept
// outside the block and compared once the dialog is gone.
TEST_F(DialogCombineTest, StopDuringATimeLapseLeavesNoMovie) {
    size_t before = 0;
    {
        DialogCombine dialog(owner, nullptr);
        dialog.btn_tab_tl->click();
        std::vector<std::string> stills;
        for (int i = 0; i < 20; ++i) {
            stills.push_back(still("s" + std::to_string(i) + ".jpg"));
        }
        add(dialog, stills);
        before = filesInFolder();
        dialog.dialogOk();
        dialog.dialogOk();
        EXPECT_EQ(dialog.getResult(), 0);
        EXPECT_EQ(dialog.getOutputURL(), std::nullopt);
        // Closing the dialog waits for the job to wind down.
    }
    // Handles events still queued for the main thread, so anything the job posted late has run
    // before the folder is counted.
    kittest::pump();
    EXPECT_EQ(filesInFolder(), before);
    EXPECT_FALSE(std::filesystem::exists(file("CreateVideo.mp4")));
}

// The movie made from stills has to pass the same camera-file check as a joined one, with the
// stills' camera type and width carried over.
TEST_F(DialogCombineTest, CreatesAVideoFromStillsThatReadsAsACameraMovie) {
    DialogCombine dialog(owner, nullptr);
    dialog.btn_tab_tl->click();
    add(dialog, {still("s1.jpg"), still("s2.jpg"), still("s3.jpg")});
    ASSERT_TRUE(dialog.btn_OK->isEnabled());
    dialog.dialogOk();
    ASSERT_TRUE(
        kittest::waitUntil([&] { return dialog.getState() == DialogCombine::kFinished; }, 60000));
    ASSERT_EQ(dialog.getResult(), 1);
    const std::string movie = file("CreateVideo.mp4");
    media::dv_file_info info;
    ASSERT_EQ(media::GetDvFileInfoFromFile(movie.c_str(), &info), media::kDvFileMovie);
    EXPECT_EQ(info.IsQX212, 3);
    EXPECT_EQ(info.Width, 64);
    media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
}

}  // namespace
}  // namespace output
