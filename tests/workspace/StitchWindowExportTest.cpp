// The Stitch page's export through the real output dialogs, the player's export thread and the
// preview's 360 view: a whole movie export, a cancel in the progress panel, the rule that only
// this page's own confirmed export counts, and a still pair.

#include "StitchWindowSupport.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "media/MyAVPlayerNotifications.h"

namespace {

using platform::media::testing::haveTool;
using platform::media::testing::toolOutput;

// Adds clips of 1440 x 1440 to the export fixture, whose own clips are only 256 x 256. They go
// through the same openClips, so the open reports are already handled when a case sets its trim
// range.
class StitchWindowExportTest : public stitchtest::StitchExportFixture {
protected:
    void openLargeClips(double seconds) {
        const QString a = QString::fromStdString(
            playertest::cameraMovie(dir, "la.mp4", 1440, 1440, seconds, true));
        const QString b = QString::fromStdString(
            playertest::cameraMovie(dir, "lb.mp4", 1440, 1440, seconds, true));
        openClips(a, b);
    }
};

// The warning is modal and runs inside the call; the fixture's timer presses its OK button, which
// lets the call return. The empty dialog list shows that the page refuses before it asks for any
// output settings.
TEST_F(StitchWindowExportTest, AnExportWithNoInputWarns) {
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    EXPECT_TRUE(answers.warned(kit::KitStrings::localized("STR_Error")));
    EXPECT_TRUE(answers.outputDialogsSeen.empty());
}

// At 30 frames a second, 0.2 s to 0.5 s covers frames 6 to 15 with both ends included, which makes
// the ten frames expected below.
TEST_F(StitchWindowExportTest, AWholeExportWritesEveryFrameOfTheTrimRangeOnce) {
    openLargeClips(1.0);
    player->setTrimingStart(0.2);
    player->setTrimingEnd(0.5);
    // Queued before the export is started, because the dialog runs modally inside that call and is
    // cancelled when no answer is waiting.
    answerMovieDialog();
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    ASSERT_EQ(answers.outputDialogsSeen, std::vector<QString>{"StitchOutputDialog"});
    ASSERT_NE(page->progressPanel(), nullptr);
    EXPECT_EQ(page->progressPanel()->type(), workspace::StitchWindow::kPanelExport);
    finishExport();
    EXPECT_FALSE(page->syncHolder()->isHidden());
    EXPECT_TRUE(answers.warnings.empty()) << answers.warningText();

    // The probe is empty when ffprobe is not installed, and the check is then skipped.
    if (const std::string probe = probeVideo(); !probe.empty()) {
        // Finding the text at position 0 is a "starts with" test, so the line break after the
        // tool's output does not matter.
        EXPECT_EQ(probe.rfind("h264,1920,960,10", 0), 0u) << probe;
    }
    // The spherical video metadata is plain XML inside the MP4, so its namespace prefix can be
    // found in the raw bytes.
    EXPECT_NE(stitchtest::readBytes(out).find("GSpherical"), std::string::npos);
}

// Each slot reports its open again later (and the export opens readers of its own): such a
// report of the sources already shown keeps the range the user has set since.
TEST_F(StitchWindowExportTest, ALateOpenReportOfTheSameSourcesKeepsTheTrimRange) {
    openClips();
    ASSERT_DOUBLE_EQ(player->getTrimingStart(), 0.0);
    // Both ends differ from the whole 2 s timeline, so a reset of either one would show.
    player->setTrimingStart(0.5);
    player->setTrimingEnd(1.5);
    for (int slot = 0; slot < 2; ++slot) {
        platform::NotificationCenter::defaultCenter().post(
            media::MSG_MyAVPlayerOpen, player.get(), platform::Dictionary{{media::key::kNo, slot}});
    }
    // The page handles an open report through the main queue. Without this wait the checks could
    // run before the handling and pass for nothing.
    settle();
    EXPECT_DOUBLE_EQ(player->getTrimingStart(), 0.5);
    EXPECT_DOUBLE_EQ(player->getTrimingEnd(), 1.5);
}

TEST_F(StitchWindowExportTest, ACancelInThePanelLeavesTheOlderFileAndUploadsNothing) {
    openLargeClips(2.0);
    player->setTrimingStart(0.0);
    player->setTrimingEnd(2.0);
    {
        // The inner block closes the stream, so the older content is on disk before the export
        // starts.
        std::ofstream older(out.toStdString(), std::ios::binary);
        older << "an older file";
    }
    // The upload target is set once OK was pressed, so that there is an upload which the cancel
    // has to prevent.
    answerMovieDialog([this] { player->setOutputYoutube(1); });
    std::atomic<int> progress{0};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerRecProgress, player.get(),
        [&](const platform::Notification&) { ++progress; });
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    // Stop is pressed only after a progress report, so the cancel meets an export that is really
    // running.
    ASSERT_TRUE(kittest::waitUntil([&] { return progress > 0; }, 120000));
    pressPanel();  // Stop
    ASSERT_TRUE(kittest::waitUntil(
        [&] {
            return page->exportOutcome().state() ==
                   workspace::StitchExportOutcome::State::Cancelled;
        },
        120000));
    // The state can change before the export thread has ended. Waiting for it, then letting queued
    // work run, settles the files and the panel before they are checked.
    player->waitForRec();
    kittest::pump();
    // The target is still set, so the missing upload panel further down is due to the cancel and
    // not to a cleared setting.
    EXPECT_EQ(player->getOutputYoutube(), 1u);
    pressPanel();  // the finished panel's confirmation
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
    kittest::pump();
    EXPECT_EQ(page->progressPanel(), nullptr) << "no upload panel after a cancel";
    EXPECT_EQ(stitchtest::readBytes(out), "an older file");
    // The pattern also matches a partial file named after the output, so a count of one means that
    // only the older file is left.
    EXPECT_EQ(QDir(QString::fromStdString(dir.file(""))).entryList({"out*"}, QDir::Files).size(),
              1);
}

TEST_F(StitchWindowExportTest, ThePageGoingDuringAnExportStopsItThroughThePlayer) {
    openLargeClips(2.0);
    player->setTrimingStart(0.0);
    player->setTrimingEnd(2.0);
    answerMovieDialog();
    std::atomic<int> progress{0};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerRecProgress, player.get(),
        [&](const platform::Notification&) { ++progress; });
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    ASSERT_TRUE(kittest::waitUntil([&] { return progress > 0; }, 120000));
    delete page;
    // The fixture's answerer holds a reference to this pointer and tests it for null on each timer
    // tick, and TearDown deletes it again, so it must not keep the old address.
    page = nullptr;
    // Checked without any wait: the recording has to be over by the time the page's destructor
    // returns.
    EXPECT_FALSE(player->getRec());
    EXPECT_FALSE(QFileInfo::exists(out)) << "a stopped export leaves no file";
}

TEST_F(StitchWindowExportTest, AnotherPagesConfirmationChangesNothing) {
    openClips();
    // With an upload target set, a confirmation wrongly taken as the page's own would have an
    // upload to start.
    player->setOutputYoutube(1);
    kit::MaskController foreign(page);
    // The sender is a panel that the page did not open for an export, and the sender is all that
    // tells the two confirmations apart.
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerRecFinished, &foreign);
    kittest::pump();
    // A second turn, for work that the first one may have queued.
    kittest::pump();
    EXPECT_EQ(page->progressPanel(), nullptr);
    EXPECT_EQ(page->exportOutcome().state(), workspace::StitchExportOutcome::State::Idle);
}

TEST_F(StitchWindowExportTest, AStillPairExportsOneEquirectangularJpeg) {
    fixtures::ClipRecipe recipe;
    recipe.width = 1440;
    recipe.height = 1440;
    recipe.cameraType = 1;
    const std::string a = dir.file("sa.jpg");
    const std::string b = dir.file("sb.jpg");
    ASSERT_TRUE(fixtures::writeCameraStill(a, recipe).ok());
    ASSERT_TRUE(fixtures::writeCameraStill(b, recipe).ok());
    openClips(QString::fromStdString(a), QString::fromStdString(b));
    // Changed before the export starts, since the file chooser's script reads this member at the
    // moment the path button is pressed.
    out = file("still.jpg");
    answers.outputDialogs.push_back([](kit::MyCustomPanel* p) {
        // The smallest size: the largest stills do not fit the view's output buffers.
        auto* sizes = p->findChild<QComboBox*>();
        ASSERT_NE(sizes, nullptr);
        sizes->setCurrentIndex(sizes->count() - 1);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is emitted by hand to make the dialog take the new size.
        emit sizes->activated(sizes->count() - 1);
        p->findChild<kit::MyButton*>("btn_Path")->click();
        p->findChild<kit::MyButton*>("btn_OK")->click();
    });
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    ASSERT_EQ(answers.outputDialogsSeen, std::vector<QString>{"SimpleOutputDialog"});
    EXPECT_EQ(player->getOutputAspect(), 21);
    EXPECT_EQ(player->getOutputYoutube(), 0u);
    // No wait is needed here: a still export is already finished when the call returns, unlike a
    // movie's. The codes and slot states are printed to explain a failure.
    EXPECT_EQ(page->exportOutcome().state(), workspace::StitchExportOutcome::State::Stopped)
        << page->exportOutcome().failureCode() << " " << player->getStatus(0) << " "
        << player->getStatus(1) << " " << player->getStillOutputSize();
    ASSERT_TRUE(QFileInfo::exists(out));
    if (haveTool("exiftool")) {
        const std::string tags =
            toolOutput("exiftool -s -s -s -ProjectionType '" + out.toStdString() + "'");
        EXPECT_EQ(tags.rfind("equirectangular", 0), 0u) << tags;
    }
    // The finished panel stays until it is confirmed, for a still as for a movie.
    pressPanel();
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
}

}  // namespace
