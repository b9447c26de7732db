// The overlay's record and export controller over a real player and real exports: the statusRec
// table with the output dialogs answered by their own buttons, cancel, a refused start,
// snapshots and their names, and the trim button's save, progress and share road.
#include "viewer/ViewerRecController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "../output/OutputDialogTestSupport.h"
#include "OutputDialogScript.h"
#include "ViewerOSDTestSupport.h"
#include "fixtures/CameraClips.h"
#include "kit/FileChooser.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/ViewerRecordingStandIn.h"
#include "media/DvFileInfo.h"
#include "media/MyAVPlayerDelegate.h"
#include "media/OutputSizeTable.h"
#include "output/ExportOutputDialog.h"
#include "output/OutputSavePanel.h"
#include "platform/FileURL.h"
#include "platform/MainQueue.h"
#include "platform/media/VideoFrameReader.h"
#include "viewer/TrimCopyController.h"

namespace {

namespace fs = std::filesystem;
using viewer::ViewerRecController;
using viewer::ViewerWindowOSD;
using viewertest::DialogScript;
using viewertest::OSDBench;
using viewertest::pumpUntil;

// Reads in binary so that the bytes can be compared exactly. A file that cannot be opened comes
// back as an empty string, the same as an empty file, so compare against content known not to be
// empty.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Renders every export frame as flat grey of the output size; can hold the first frame until
// the test lets it go.
class FlatExport : public media::MyAVPlayerDelegate {
public:
    // Called for each movie frame of an export. It waits here while a hold is set, then notes the
    // time and count under the lock, and hands a grey picture back to the player through
    // setRecBuffFrameTimeAudio.
    void myPlayerExecuteRecBuf1Time2Buf2Audio(media::MyAVPlayer& player,
                                              platform::media::MediaTime time,
                                              const platform::PixelBufferRef&,
                                              platform::media::MediaTime,
                                              const platform::PixelBufferRef&,
                                              const media::MyAVPlayerAudioRef& audio) override {
        {
            std::unique_lock lock(mutex_);
            if (hold_) {
                // held_ is set before the wait so that waitHeld() can return while the export
                // stands still. The wait gives up the mutex, which lets release(), frames() and
                // lastTime() in meanwhile. The limit is ten seconds per frame, so a test that
                // holds should call release() before it waits for the export.
                held_ = true;
                changed_.notify_all();
                changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !hold_; });
            }
            lastTime_ = time.seconds();
            // Counted after the hold has ended, so a frame that is being held is not yet in
            // frames().
            ++frames_;
        }
        int32_t w = 0, h = 0;
        media::OutputSizeTable::getImageSizeWidthHeight(player.getOutputSize(), &w, &h);
        // Four bytes per pixel. The cast makes the product size_t from the start; as 32-bit ints,
        // 32768 x 16384 x 4 would already reach 2^31 and overflow.
        pixels_.assign(static_cast<size_t>(w) * h * 4, 128);
        player.setRecBuffFrameTimeAudio(pixels_.data(), time, audio);
    }
    void myPlayerExecuteImageRecBuf2(media::MyAVPlayer& player, const platform::PixelBufferRef&,
                                     const platform::PixelBufferRef&) override {
        int32_t w = 0, h = 0;
        media::OutputSizeTable::getStillImageSizeWidthHeight(player.getStillOutputSize(), &w, &h);
        // A still size index that yields no usable width or height falls back to index 0, so the
        // buffer below is not empty because of it.
        if (w <= 0 || h <= 0) {
            media::OutputSizeTable::getStillImageSizeWidthHeight(0, &w, &h);
        }
        std::vector<uint8_t> still(static_cast<size_t>(w) * h * 4, 90);
        player.saveJPEG(still.data());
    }
    // Call this before the export starts, otherwise the first frames may already have gone
    // through.
    void hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    // Returns false if no frame arrives within ten seconds. held_ is not reset by release(), so
    // one FlatExport can report only its first hold; SetUp makes a fresh object for each test.
    bool waitHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    double lastTime() const {
        std::lock_guard lock(mutex_);
        return lastTime_;
    }
    int frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool held_ = false;
    // -1 means that no frame has been rendered yet.
    double lastTime_ = -1;
    int frames_ = 0;
    std::vector<uint8_t> pixels_;  // export thread only
};

// Everything the page and the shell hear, in one order.
struct Log : viewertest::OSDReports {
    std::vector<std::string> events;
    // Passes the call to the base first so that its own lists stay filled, then adds it to the
    // shared order. The two digits are the flags a and v: a true and v false gives "aspect 10".
    void ViewerWindowOSDSetRecAspectOverride(ViewerWindowOSD* o, bool a, bool v) override {
        OSDReports::ViewerWindowOSDSetRecAspectOverride(o, a, v);
        events.push_back(std::string("aspect ") + (a ? "1" : "0") + (v ? "1" : "0"));
    }
};

// Builds a new overlay, player and exporter for each test, while the sample files are written once
// for the suite. Notifications and dialogs need the event loop, so tests wait with pumpUntil
// rather than by sleeping.
class ViewerRecControllerTest : public ::testing::Test {
protected:
    // Runs once per suite, and again for the derived OverlayTrimTest, which inherits it. The clips
    // are shared by the tests, so a test that leaves files next to its source should write its own
    // clip.
    static void SetUpTestSuite() {
        dir_ = new platform::media::testing::ScratchDir;
        movie_ = viewertest::writeClip(*dir_, "clip.mp4", 60);  // 2 s
        still_ = viewertest::writeStill(*dir_, "still.jpg");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        bench = std::make_unique<OSDBench>();
        bench->osd->setDelegate(&log);
        bench->player->setOutputAspect(21);  // the page's 2:1 view
        exporter = std::make_shared<FlatExport>();
        bench->player->setDelegate(exporter);
        token = platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyAVPlayerRecStop, nullptr,
            [this](const platform::Notification&) { ++stops; });
        // Goes into the same list as the aspect events, so a test can check the order between the
        // two kinds.
        recording = platform::NotificationCenter::defaultCenter().addObserver(
            kit::MSG_MyViewerOSDRecording, nullptr, [this](const platform::Notification& n) {
                log.events.push_back(std::string("recording ") +
                                     (n.userInfo.get(kit::kKeyRecording).toBool() ? "1" : "0"));
            });
        // Plenty of room by default, whatever the real disk holds. Tests of a full disk lower it
        // to 1000 bytes.
        seams.freeBytes(1e12);
    }
    void TearDown() override {
        // An export may still be using the player, so it has to end before the bench that holds
        // the player is destroyed.
        bench->player->waitForRec();
        bench.reset();
    }
    ViewerWindowOSD& osd() { return *bench->osd; }
    ViewerRecController& rec() { return bench->osd->recController(); }
    media::MyAVPlayer& player() { return *bench->player; }
    // True as soon as one stop has been counted since the fixture was made. A test that exports
    // more than once must set stops back to 0 before each start, or this returns at once on the
    // old count.
    bool waitForStop() {
        return pumpUntil([this] { return stops.load() > 0; });
    }
    // The finished panel's main button: "MyAVPlayerRecFinished" without sharing.
    void pressFinish() {
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_NE(rec().maskdlg(), nullptr);
        // The panel turns to its finished form on the main queue.
        ASSERT_TRUE(pumpUntil([this] { return !rec().maskdlg()->isCancellable(); }));
        // The same handler means Stop while the panel is cancellable and Finish afterwards, which
        // is why the wait above must come first.
        rec().maskdlg()->onBtnCancel();
        // The condition is never true, so this simply runs the event loop for 20 ms and lets what
        // the press has queued take effect.
        pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    static platform::media::testing::ScratchDir* dir_;
    static std::string movie_;
    static std::string still_;
    Log log;
    std::unique_ptr<OSDBench> bench;
    std::shared_ptr<FlatExport> exporter;
    std::atomic<int> stops{0};
    outputtest::SystemSeams seams;
    outputtest::WarningAnswerer warnings;
    kit::ViewerRecordingStandIn shell;
    platform::NotificationCenter::Token token;
    platform::NotificationCenter::Token recording;
};
platform::media::testing::ScratchDir* ViewerRecControllerTest::dir_ = nullptr;
std::string ViewerRecControllerTest::movie_;
std::string ViewerRecControllerTest::still_;

// The first press plays the movie with statusRec 1. The second press takes the slider position as
// the trim end and starts the export with statusRec 2. Finish brings it back to 0.
TEST_F(ViewerRecControllerTest, ReRecordThenRecordExportsToTheSliderValue) {
    ASSERT_TRUE(bench->openMovie(movie_));
    DialogScript dialogs({DialogScript::ok()});
    osd().onBtnRec();
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"SimpleOutputDialog"});
    ASSERT_EQ(rec().statusRec(), 1);
    EXPECT_TRUE(osd().isPlaying());
    EXPECT_EQ(log.proc, std::vector<bool>{true});
    EXPECT_TRUE(shell.isBlocked());
    EXPECT_TRUE(osd().btn_prev->isHidden());
    EXPECT_FALSE(osd().btn_trim->isEnabled());
    EXPECT_TRUE(osd().btn_rec->isEnabled());
    // Lets playback get well into the two-second movie, so the cut differs clearly from both the
    // start and the end.
    ASSERT_TRUE(pumpUntil([&] { return bench->slotTime() > 0.6; }));
    osd().onBtnRec();
    ASSERT_EQ(rec().statusRec(), 2);
    const double cut = osd().slider_player->doubleValue();
    EXPECT_EQ(player().getTrimingEnd(), cut);
    EXPECT_EQ(log.proc, (std::vector<bool>{true, false}));
    ASSERT_TRUE(waitForStop());
    player().waitForRec();
    // No frame may lie past the cut, apart from rounding, and the last one must come close to it.
    // With a cut at 0.7 the last frame has to lie between 0.5 and 0.7; frames are about 0.033 s
    // apart.
    EXPECT_LE(exporter->lastTime(), cut + 1e-6);
    EXPECT_GT(exporter->lastTime(), cut - 0.2);
    const std::string out = player().getOutputFile();
    EXPECT_TRUE(fs::exists(out));
    pressFinish();
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_EQ(rec().maskdlg(), nullptr);
    // The cut was only a temporary trim end for this export. After Finish the player has the
    // slider's own trim end again, here the full two seconds.
    EXPECT_EQ(player().getTrimingEnd(), osd().slider_player->trimEnd());
    EXPECT_NEAR(player().getTrimingEnd(), 2.0, 0.05);
    EXPECT_FALSE(osd().isPlaying());
    EXPECT_FALSE(osd().btn_prev->isHidden());
    EXPECT_FALSE(shell.isBlocked());
    EXPECT_EQ(shell.reports(), (std::vector<bool>{true, false}));
}

TEST_F(ViewerRecControllerTest, ReRecordEndsAtTheTrimEndOrTheEndOfTheMovie) {
    // A trimEnd of 0 is replaced below by the movie's total duration, so the second case plays
    // right to the end.
    const struct {
        const char* name;
        double trimEnd;  // 0: the whole movie
    } kCases[] = {{"a frame beyond the trim end", 0.8}, {"the end of the movie", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new overlay and player, so the settings from SetUp have to be repeated
        // on them. The stop counter is cleared as well, or waitForStop() would pass on the first
        // case's export.
        bench = std::make_unique<OSDBench>();
        bench->osd->setDelegate(&log);
        bench->player->setDelegate(exporter);
        bench->player->setOutputAspect(21);
        stops = 0;
        ASSERT_TRUE(bench->openMovie(movie_));
        const double end = c.trimEnd > 0 ? c.trimEnd : player().getTotalDuration();
        // The slider and the player each keep a trim end, so both are set to the same value.
        osd().slider_player->setTrimEnd(end);
        player().setTrimingEnd(end);
        DialogScript dialogs({DialogScript::ok()});
        osd().onBtnRec();
        ASSERT_EQ(rec().statusRec(), 1);
        // There is no second press here: reaching the end of the range moves statusRec from 1 to 2
        // by itself.
        ASSERT_TRUE(pumpUntil([&] { return rec().statusRec() == 2; }));
        EXPECT_EQ(player().getTrimingEnd(), end);  // unchanged
        ASSERT_TRUE(waitForStop());
        player().waitForRec();
        EXPECT_LE(exporter->lastTime(), end + 1e-6);
        pressFinish();
        EXPECT_EQ(rec().statusRec(), 0);
    }
}

TEST_F(ViewerRecControllerTest, AnotherSendersFinish) {
    ASSERT_TRUE(bench->openMovie(movie_));
    // Only its address matters. It stands for a sender that is not this overlay's panel.
    const int other = 0;
    // While idle it only enables the buttons again and clears the aspect.
    osd().btn_trim->setEnabled(false);
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerRecFinished, &other);
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_TRUE(osd().btn_trim->isEnabled());
    EXPECT_EQ(log.aspect.back(), std::make_pair(false, false));
    EXPECT_EQ(exporter->frames(), 0);
    // During a re-record it starts the export.
    DialogScript dialogs({DialogScript::ok()});
    osd().onBtnRec();
    ASSERT_EQ(rec().statusRec(), 1);
    // The same notice that did nothing much at statusRec 0 now acts like the second press, because
    // statusRec is 1.
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerRecFinished, &other);
    EXPECT_EQ(rec().statusRec(), 2);
    ASSERT_TRUE(waitForStop());
    pressFinish();
    EXPECT_EQ(rec().statusRec(), 0);
}

TEST_F(ViewerRecControllerTest, TheOverrideComesBeforeRecordingAndIsClearedAtTheEnd) {
    ASSERT_TRUE(bench->openMovie(movie_));
    // Ticks the VR360 choice if the dialog has one, then accepts. The other branch is void()
    // because both sides of the conditional must have the same type.
    DialogScript dialogs({[](QWidget* p) {
        p->findChild<kit::MyCheckBtn*>("btn_RadioVR360") != nullptr
            ? outputtest::click(p->findChild<kit::MyCheckBtn*>("btn_RadioVR360"))
            : void();
        DialogScript::ok()(p);
    }});
    osd().startExportSample(14, true);
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"ExportOutputDialog"});
    ASSERT_EQ(rec().statusRec(), 2);
    EXPECT_EQ(log.resets, 1);
    ASSERT_TRUE(waitForStop());
    pressFinish();
    // "aspect 10" comes even when the dialog is cancelled, as CancelledDialogChangesNothing shows.
    // "aspect 11" must stand before "recording 1" so that the override is in place when recording
    // begins, and it is cleared before "recording 0". The clearing at the end is reported twice.
    EXPECT_EQ(log.events, (std::vector<std::string>{"aspect 10", "aspect 11", "recording 1",
                                                    "aspect 00", "recording 0", "aspect 00"}));
}

TEST_F(ViewerRecControllerTest, CancelLeavesAnExistingFileAsItWas) {
    ASSERT_TRUE(bench->openMovie(movie_));
    const std::string existing = dir_->file("existing.mp4");
    { std::ofstream(existing, std::ios::binary) << "the user's own file"; }
    // Answers the save panel that btn_Path opens with a file that already exists, so the export is
    // aimed at it.
    outputtest::SavePanelScript panel({existing});
    DialogScript dialogs({[](QWidget* p) {
        p->findChild<kit::MyButton*>("btn_Path")->click();
        DialogScript::ok()(p);
    }});
    // Holding the first frame makes sure the cancel falls in the middle of the export; without it
    // the short clip could be finished before the press.
    exporter->hold();
    osd().startExportSample(12, false);
    ASSERT_EQ(rec().statusRec(), 2);
    ASSERT_EQ(player().getOutputFile(), existing);
    ASSERT_TRUE(exporter->waitHeld());
    ASSERT_NE(rec().maskdlg(), nullptr);
    ASSERT_TRUE(rec().maskdlg()->isCancellable());
    rec().maskdlg()->onBtnCancel();  // Stop: "MyAVPlayerRecCancel"
    // The player drops its recording state at once, although the export is still held inside its
    // first frame.
    EXPECT_FALSE(player().getRec());
    EXPECT_FALSE(rec().maskdlg()->isCancellable());  // the finished form
    exporter->release();
    player().waitForRec();
    // Checked only after waitForRec(), when the export can no longer write anything.
    EXPECT_EQ(readAll(existing), "the user's own file");
    EXPECT_EQ(rec().statusRec(), 2);  // until Finish
    pressFinish();
    EXPECT_EQ(rec().statusRec(), 0);
}

TEST_F(ViewerRecControllerTest, ARefusedStartWarnsAndGoesBackToIdle) {
    ASSERT_TRUE(bench->openMovie(movie_));
    // Another page's export of the shared player is running: the player refuses a second one.
    player().setOutputFile(dir_->file("other.mp4"));
    player().setOutputSize(10);
    exporter->hold();
    // Started directly on the player, past the controller, so the controller's own statusRec is
    // still 0 when its export is requested below.
    ASSERT_TRUE(player().startRec());
    player().execRec();
    ASSERT_TRUE(exporter->waitHeld());
    // Read while the first frame is held and so not yet counted. The difference at the end
    // therefore covers all 60 frames of the two-second clip; frames from a second export would
    // push it higher.
    const int framesBefore = exporter->frames();
    DialogScript dialogs({DialogScript::ok()});
    osd().startExportSample(12, false);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_NE(
        warnings.messages[0].find(kit::KitStrings::localized("STR_Save_Failed").toStdString()),
        std::string::npos);
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_FALSE(shell.isBlocked());
    // The shell was blocked for the attempt and let go again when the player refused, so both
    // reports are expected.
    EXPECT_EQ(shell.reports(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(osd().btn_prev->isHidden());
    exporter->release();
    player().waitForRec();
    EXPECT_EQ(exporter->frames() - framesBefore, 60);  // only the other export's frames
}

TEST_F(ViewerRecControllerTest, ExportOfAStillWritesTheStillAndFinishes) {
    ASSERT_TRUE(bench->openStill(still_));
    DialogScript dialogs({DialogScript::ok()});
    osd().startExportSample(0, false);
    // For a still, the sample export asks with the simple dialog, whereas the movie in the
    // override test got ExportOutputDialog.
    ASSERT_EQ(dialogs.shown, (std::vector<std::string>{"SimpleOutputDialog"}));
    EXPECT_EQ(rec().statusRec(), 2);
    ASSERT_TRUE(waitForStop());
    const std::string written = player().getOutputFile();
    EXPECT_TRUE(fs::exists(written)) << written;
    EXPECT_GT(fs::file_size(written), 0u);
    EXPECT_TRUE(warnings.messages.empty());
    pressFinish();
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_EQ(shell.reports(), (std::vector<bool>{true, false}));
}

TEST_F(ViewerRecControllerTest, CancelledDialogChangesNothing) {
    ASSERT_TRUE(bench->openMovie(movie_));
    DialogScript dialogs({DialogScript::cancel()});
    osd().onBtnRec();
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"aspect 10", "aspect 00"}));
    // The shell hears nothing, since recording is not announced until the dialog has been
    // accepted.
    EXPECT_TRUE(shell.reports().empty());
}

TEST_F(ViewerRecControllerTest, SnapshotsTakeTheNextFreeName) {
    // A clip of its own, because the snapshots stay in the shared folder. Next to clip.mp4 they
    // would upset the full-disk test, which expects no clip.jpg.
    const std::string movie = viewertest::writeClip(*dir_, "snap.mp4", 30);
    ASSERT_TRUE(bench->openMovie(movie));
    const std::string base = dir_->file("snap");
    // Each pass leaves its picture behind, which takes that name and pushes the next pass on to
    // the following number.
    for (const std::string& expect : {base + ".jpg", base + "(1).jpg", base + "(2).jpg"}) {
        SCOPED_TRACE(expect);
        // Asking for the name does not reserve it: the snapshot below still ends up in the same
        // file.
        EXPECT_EQ(rec().makeSnapName(), expect);
        stops = 0;
        osd().onBtnSnap();
        EXPECT_FALSE(osd().btn_snap->isEnabled());
        ASSERT_TRUE(waitForStop());
        EXPECT_TRUE(fs::exists(expect));
        pressFinish();
        EXPECT_TRUE(osd().btn_snap->isEnabled());
    }
    // The extension is replaced whatever its case, and no number is added because the plain name
    // is free.
    EXPECT_EQ(ViewerRecController::makeSnapName("/a/b/x.MP4"), "/a/b/x.jpg");
}

TEST_F(ViewerRecControllerTest, ASnapshotOnAFullDiskStartsNothing) {
    ASSERT_TRUE(bench->openMovie(movie_));
    seams.freeBytes(1000);
    osd().onBtnSnap();
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_NE(warnings.messages[0].find(kit::KitStrings::localized("STR_Disk_Full").toStdString()),
              std::string::npos);
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_TRUE(osd().btn_snap->isEnabled());
    EXPECT_FALSE(fs::exists(dir_->file("clip.jpg")));
    // An export that starts resets the view once, as the override test shows, so 0 means that
    // nothing was started.
    EXPECT_EQ(log.resets, 0);
}

}  // namespace

// The trim button through the overlay: the save panel, the progress panel and its buttons, the
// thumbnail notice, over a fresh folder of its own per case.
class OverlayTrimTest : public ViewerRecControllerTest {
protected:
    // The base goes first because the folder is made inside dir_. The counter gives trim-1, trim-2
    // and so on, so names() lists only what the current case has put there.
    void SetUp() override {
        ViewerRecControllerTest::SetUp();
        folder = fs::path(dir_->file("trim-" + std::to_string(++cases_)));
        fs::create_directory(folder);
        // Records each request, then answers it: an empty answer is a cancelled panel, "proposed"
        // accepts the suggested path, and other text is taken as the chosen path.
        kit::FileChooser::setScriptForTesting([this](const kit::FileChooser::Request& r) {
            requests.push_back(r);
            if (answer.empty()) {
                return QStringList();  // cancelled
            }
            return QStringList{
                QString::fromStdString(answer == "proposed" ? r.start.toStdString() : answer)};
        });
        notice = platform::NotificationCenter::defaultCenter().addObserver(
            viewer::MSG_MyMultiAddThumbnail, nullptr, [this](const platform::Notification& n) {
                EXPECT_EQ(n.object, bench->osd);
                const std::string* url = n.userInfo.get(media::key::kOutputURL).string();
                // A notice without a URL is kept as an empty string, so it still counts and makes
                // the comparison fail.
                notices.push_back(url != nullptr ? *url : std::string());
            });
    }
    void TearDown() override {
        // The script captures this fixture, so it must be removed before the fixture is gone.
        kit::FileChooser::setScriptForTesting({});
        ViewerRecControllerTest::TearDown();
    }
    std::string file(const std::string& name) const { return (folder / name).string(); }
    std::string movie(const std::string& name) {
        fixtures::ClipRecipe recipe;
        recipe.width = 128;
        recipe.height = 64;
        recipe.frames = 60;
        recipe.cameraType = 3;
        recipe.pose = true;
        recipe.audio = true;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(fixtures::writeCameraMovie(file(name), recipe).ok());
        return file(name);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) {
            out.push_back(entry.path().filename().string());
        }
        // Directory order is not defined, so the names are sorted. "(" sorts before ".", which
        // puts "clip(1).mp4" ahead of "clip.mp4".
        std::sort(out.begin(), out.end());
        return out;
    }
    bool waitComplete() {
        return pumpUntil(
            [this] { return rec().maskdlg() != nullptr && !rec().maskdlg()->isCancellable(); },
            std::chrono::seconds(60));
    }
    // Runs everything queued on the main queue so far.
    static void settle() {
        bool done = false;
        // The marker is queued behind the work already waiting, so once it has run, that work has
        // run too.
        platform::MainQueue::async([&done] { done = true; });
        pumpUntil([&done] { return done; });
    }

    static int cases_;
    fs::path folder;
    std::string answer = "proposed";
    std::vector<kit::FileChooser::Request> requests;
    std::vector<std::string> notices;
    platform::NotificationCenter::Token notice;
};
int OverlayTrimTest::cases_ = 0;

TEST_F(OverlayTrimTest, TheTrimRangeBecomesACameraMovieAndCanBeShared) {
    const std::string source = movie("clip.mp4");
    { std::ofstream(file("clip(1).mp4"), std::ios::binary) << "taken"; }
    const std::string sourceBytes = readAll(source);
    ASSERT_TRUE(bench->openMovie(source));
    // One second out of the movie's two, which should give about 30 of its 60 frames; the count at
    // the end allows one frame either way at the cut points.
    player().setTrimingStart(0.5);
    player().setTrimingEnd(1.5);

    osd().onBtnTrim();
    EXPECT_EQ(log.codes.back(), viewer::kOSDCodePlayerButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, kit::FileChooser::Kind::Save);
    // clip.mp4 is the source and clip(1).mp4 was created above, so the first free name is
    // clip(2).mp4.
    EXPECT_EQ(requests[0].start.toStdString(), file("clip(2).mp4"));
    EXPECT_EQ(requests[0].filter.toStdString(), output::OutputSavePanel::kMovieFilter);
    const std::string output = file("clip(2).mp4");
    ASSERT_NE(rec().maskdlg(), nullptr);
    EXPECT_EQ(rec().maskdlg()->type(), ViewerRecController::kPanelTrim);
    EXPECT_EQ(rec().maskdlg()->outputFileURL().toLocalFile().toStdString(), output);
    EXPECT_TRUE(rec().maskdlg()->isCancellable());

    ASSERT_TRUE(waitComplete());
    EXPECT_EQ(notices, std::vector<std::string>{platform::FileURL::fromPath(output)});
    EXPECT_FALSE(rec().maskdlg()->btn_share->isHidden());
    // A trim copy does not go through statusRec, which stays 0 from start to end.
    EXPECT_EQ(rec().statusRec(), 0);
    EXPECT_EQ(readAll(source), sourceBytes);
    EXPECT_EQ(readAll(file("clip(1).mp4")), "taken");
    EXPECT_EQ(names(), (std::vector<std::string>{"clip(1).mp4", "clip(2).mp4", "clip.mp4"}));
    media::dv_file_info got;
    ASSERT_EQ(media::GetDvFileInfoFromFile(output.c_str(), &got), media::kDvFileMovie);
    // The camera type 3 written by movie() has to survive the copy.
    EXPECT_EQ(got.IsQX212, 3);
    // The buffers that came with the file info are released here by the caller.
    media::DeleteGyroBuffer(got.GyroBuffer, got.PoseOffsetBuffer);
    platform::media::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(output).ok());
    int frames = 0;
    while (reader.nextFrame()) {
        ++frames;
    }
    EXPECT_NEAR(frames, 30, 1);

    // Share: the panel goes and the share dialog of the new movie follows.
    DialogScript dialogs({DialogScript::cancel()});
    rec().maskdlg()->onBtnShare();
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"ShareDialog"});
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_TRUE(warnings.messages.empty());
}

TEST_F(OverlayTrimTest, StopLeavesTheFolderAsItWas) {
    const std::string source = movie("clip.mp4");
    const std::string kept = file("kept.mp4");
    { std::ofstream(kept, std::ios::binary) << "the user's own file"; }
    ASSERT_TRUE(bench->openMovie(source));
    // Choosing an existing file shows that a stopped copy leaves the old content in place.
    answer = kept;
    osd().onBtnTrim();
    ASSERT_NE(rec().maskdlg(), nullptr);
    ASSERT_TRUE(rec().maskdlg()->isCancellable());
    osd().onBtnTrim();  // a second press while the copy runs asks for nothing
    EXPECT_EQ(requests.size(), 1u);
    // Stop before the first poll has run: the copy is cancelled, not left to run on.
    rec().maskdlg()->onBtnCancel();
    // Unlike a cancelled recording, which turns to its finished form and waits for Finish, a
    // stopped trim closes its panel at once.
    EXPECT_EQ(rec().maskdlg(), nullptr);
    EXPECT_FALSE(rec().trimCopy()->isRunning());
    // Gives work that is still queued a chance to run, so a late notice or warning would be caught
    // by the checks below.
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"clip.mp4", "kept.mp4"}));
    EXPECT_EQ(readAll(kept), "the user's own file");
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(warnings.messages.empty());
}

TEST_F(OverlayTrimTest, RefusalsShowTheirWarningAndNoPanel) {
    const std::string source = movie("clip.mp4");
    const std::string sourceBytes = readAll(source);
    ASSERT_TRUE(bench->openMovie(source));
    // The cases share one overlay and one folder, so each refusal must leave everything fit for
    // the next. The second case picks the source itself as the target, which must be refused with
    // the source untouched.
    const struct {
        const char* name;
        std::string answer;
        double freeBytes;
        const char* warning;  // nullptr: none
    } kCases[] = {
        {"save panel cancelled", "", 1e12, nullptr},
        {"the open file", source, 1e12, "STR_Save_Failed"},
        {"too little space", file("new.mp4"), 1000, "STR_Disk_Full"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        seams.freeBytes(c.freeBytes);
        // Cleared for each case so that the count of one below belongs to this case alone.
        warnings.messages.clear();
        osd().onBtnTrim();
        settle();
        EXPECT_EQ(rec().maskdlg(), nullptr);
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.messages.empty());
        } else {
            ASSERT_EQ(warnings.messages.size(), 1u);
            EXPECT_NE(
                warnings.messages[0].find(kit::KitStrings::localized(c.warning).toStdString()),
                std::string::npos);
        }
        // The refused target must not be left behind, not even as an empty file.
        EXPECT_EQ(names(), std::vector<std::string>{"clip.mp4"});
        EXPECT_EQ(readAll(source), sourceBytes);
        EXPECT_TRUE(notices.empty());
    }
}

TEST_F(OverlayTrimTest, AStillIsCopiedWithThePanelAtOneHundredPercent) {
    fixtures::ClipRecipe recipe;
    recipe.width = 128;
    recipe.height = 64;
    const std::string still = file("still.jpg");
    ASSERT_TRUE(fixtures::writeCameraStill(still, recipe).ok());
    ASSERT_TRUE(bench->openStill(still));

    osd().onBtnTrim();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start.toStdString(), file("still(1).jpg"));
    EXPECT_EQ(requests[0].filter.toStdString(), output::OutputSavePanel::kStillFilter);
    ASSERT_TRUE(waitComplete());
    // This reference is good only while the panel is open. After the closing press at the end, the
    // test asks rec() again instead.
    kit::MaskController& panel = *rec().maskdlg();
    EXPECT_EQ(panel.type(), ViewerRecController::kPanelTrim);
    // The panel can be complete before its text has caught up, so the label gets a wait of its
    // own.
    ASSERT_TRUE(pumpUntil([&] { return panel.text_progress->text() == "100%"; }));
    EXPECT_TRUE(panel.btn_share->isHidden());  // no share for a picture
    // A still has no range to cut, so the copy must equal the source byte for byte.
    EXPECT_EQ(readAll(file("still(1).jpg")), readAll(still));
    EXPECT_EQ(notices,
              std::vector<std::string>{platform::FileURL::fromPath(file("still(1).jpg"))});

    // Finish closes the panel.
    panel.onBtnCancel();
    EXPECT_EQ(rec().maskdlg(), nullptr);
    // Runs what the closing press may have queued while the fixture is still alive.
    settle();
}
