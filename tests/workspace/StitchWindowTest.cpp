// The Stitch page over the real player, panes and dialogs: layout and divider, the open, project,
// save and exit flows, and drops.

#include <QDir>
#include <QFile>

#include "StitchWindowSupport.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MyButton.h"
#include "kit/ShellNotifications.h"
#include "media/MyAVPlayerNotifications.h"
#include "output/EffectDialog.h"
#include "viewer/StitchView.h"
#include "viewer/StitchViewNotifications.h"
#include "workspace/StitchMenuWindow.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchSourceWindow.h"
#include "workspace/StitchSyncWindow.h"

namespace {

using stitchtest::chooseFiles;
using stitchtest::ProjectNames;
using stitchtest::readBytes;

// These tests drive the page through its own methods, button clicks and posted notifications, then
// check the page, the player and the saved files. Dialogs, file panels and the save question take
// their replies from the queues in answers, so a reply must be queued before the action that
// brings the dialog up. Opening runs on after the call returns, which is why many tests wait until
// the workspace is shown and isOpening() is false before they check results.
class StitchWindowTest : public stitchtest::StitchWindowFixture {
protected:
    // Stands in for a real drag by posting the drop notification with target as its object and the
    // file names as an array under kKeyFiles. The target is a plain pointer so that a test can
    // also pass a view foreign to the page, or null.
    void dropOn(const void* target, const QStringList& files) {
        platform::Value::Array list;
        for (const QString& f : files) {
            list.emplace_back(f.toStdString());
        }
        platform::NotificationCenter::defaultCenter().post(
            kit::MSG_MyDropFile, target, platform::Dictionary{{std::string(kit::kKeyFiles), list}});
    }
    // A saved project of the two clips, the workspace left afterwards.
    QString savedProject(const std::string& name = "job.QXVR") {
        // The exit follows the save directly, so no reply to the save question is queued here. The
        // checks are EXPECT because an ASSERT cannot be used in a function that returns a value;
        // after a failed step the path is still returned.
        openClips();
        const QString path = file(name);
        EXPECT_TRUE(saveAs(path));
        EXPECT_TRUE(page->onBtnExit(nullptr));
        return path;
    }
};

TEST_F(StitchWindowTest, TheEmptyPageShowsTheTwoButtonsAndTheWorkspaceCoversThem) {
    EXPECT_FALSE(page->isWorkspaceShown());
    EXPECT_TRUE(page->splitView()->isHidden());
    EXPECT_TRUE(page->syncHolder()->isHidden());
    EXPECT_TRUE(page->menuButton()->isHidden());
    // The two buttons stand around the middle of the 1200 by 800 page. The left one ends at 600 -
    // 5 = 595 and the right one starts at 605, a gap of 10; vertically, 382 plus half of 36 gives
    // 400, the centre.
    EXPECT_EQ(page->openFileButton()->geometry(), QRect(600 - 162 - 5, 382, 162, 36));
    EXPECT_EQ(page->openProjectButton()->geometry(), QRect(605, 382, 162, 36));
    EXPECT_EQ(page->getID(), "StitchWindow");

    openClips();
    EXPECT_FALSE(page->splitView()->isHidden());
    EXPECT_FALSE(page->syncHolder()->isHidden());
    EXPECT_FALSE(page->menuButton()->isHidden());
    EXPECT_EQ(page->menuButton()->geometry(), QRect(15, 2, 50, 26));
    EXPECT_EQ(player->getFileURL(0), clipA.toStdString());
    EXPECT_EQ(player->getFileURL(1), clipB.toStdString());
    EXPECT_EQ(player->getFileCount(), 2);
}

// Covers clamping of the divider, the frames with the sync pane below, and the switch to the
// full-player layout and back.
TEST_F(StitchWindowTest, TheDividerIsHeldBetween200AndTheSourcePanesLimit) {
    openClips();
    const double limit = page->sourcePane()->getMaxSplit();
    ASSERT_GT(limit, 200.0);
    // One proposal below the range, one inside it, one above it and one exactly on the upper
    // limit. For example 150 is raised to 200, while limit + 100 comes back as limit. The order
    // matters little to the clamp, but the last case leaves the divider at the limit for the
    // layout checks further down.
    const struct {
        double proposed;
        double expected;
    } kCases[] = {{150, 200}, {230, 230}, {limit + 100, limit}, {limit, limit}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.proposed);
        EXPECT_EQ(page->constrainSplitPosition(c.proposed), c.expected);
        EXPECT_FALSE(page->splitView()->hiddenDivider);
        // The call also moves the divider, so the pane sizes are checked along with the returned
        // value. Pane sizes are whole pixels, hence the casts; at 230 the right pane gets 1200 -
        // 230 less the divider's thickness.
        const QList<int> sizes = page->splitView()->sizes();
        EXPECT_EQ(sizes[0], static_cast<int>(c.expected));
        EXPECT_EQ(sizes[1],
                  1200 - static_cast<int>(c.expected) - kit::MySplitView::kDividerThickness);
    }
    // With the sync pane the split view stands between the File band and the sync pane.
    EXPECT_EQ(page->splitView()->geometry(), QRect(0, 30, 1200, 800 - 30 - 134));
    // The two frames meet without a gap: the split view starts at 30 and is 636 high, so it ends
    // at 666, which is 800 - 134, the top of the sync pane.
    EXPECT_EQ(page->syncHolder()->geometry(), QRect(0, 800 - 134, 1200, 134));

    // The full-player layout hides the divider and the sync pane and drops the band.
    page->changeLayout(true);
    EXPECT_TRUE(page->splitView()->hiddenDivider);
    EXPECT_EQ(page->dividerPosition(), 0.0);
    EXPECT_TRUE(page->syncHolder()->isHidden());
    EXPECT_EQ(page->splitView()->geometry(), QRect(0, 0, 1200, 800));
    EXPECT_EQ(page->splitView()->sizes()[1], 1200);
    page->changeLayout(false);
    EXPECT_FALSE(page->splitView()->hiddenDivider);
    EXPECT_FALSE(page->syncHolder()->isHidden());
    // Coming back from the full-player layout puts the divider at the minimum of 200, not at the
    // limit where the last case above had left it.
    EXPECT_EQ(page->dividerPosition(), 200.0);
}

// A single panorama needs no source pane, so the divider position is forced to 0 and the player
// pane takes the full width.
TEST_F(StitchWindowTest, AStitchedPanoramaHidesTheDividerAndTheSyncPane) {
    const QString pano =
        QString::fromStdString(playertest::cameraMovie(dir, "pano.mp4", 256, 128, 1.0, false, 3));
    openClips(pano, QString());
    EXPECT_EQ(player->getFileURL(0), pano.toStdString());
    EXPECT_TRUE(page->splitView()->hiddenDivider);
    // The usual minimum of 200 does not apply here: a proposal of 300, which would be accepted
    // with two clips if the limit allowed it, gives 0.
    EXPECT_EQ(page->constrainSplitPosition(300), 0.0);
    EXPECT_TRUE(page->syncHolder()->isHidden());
    // Unlike the full-player layout, this one keeps the 30 pixel band at the top. Only the sync
    // pane's 134 pixels are gained, so the height is 800 - 30 = 770.
    EXPECT_EQ(page->splitView()->geometry(), QRect(0, 30, 1200, 770));
    EXPECT_EQ(page->splitView()->sizes()[1], 1200);
}

TEST_F(StitchWindowTest, CancelledOpenFilesKeepsTheCountSoALaterSaveKeepsTheProject) {
    openClips();
    const QString project = file("keep.QXVR");
    ASSERT_TRUE(saveAs(project));
    const std::string before = readBytes(project);
    ASSERT_FALSE(before.empty());

    // Open Files from the menu, cancelled: the dialog started from the open inputs.
    std::optional<QString> preset;
    // The callback runs while the dialog is up, so it can read the preset of slot 1 before
    // cancelling. Because preset starts without a value, the comparison with clipB also fails if
    // the dialog never ran.
    answers.inputDialogs.push_back([&](workspace::InputDialog& d) {
        preset = d.getFileURL(1);
        d.dialogCancel();
    });
    page->clickedButtonInMenu(0);
    EXPECT_EQ(preset, clipB);
    EXPECT_EQ(player->getFileCount(), 2);
    EXPECT_TRUE(page->onBtnSave(nullptr));
    // Saving again after the cancel must give the same bytes. A file count lost on the way would
    // show here as a refused save or a changed file.
    EXPECT_EQ(readBytes(project), before);

    // A cancelled Open Project panel keeps it too.
    answers.filePanels.push_back("");
    page->onBtnProject(nullptr);
    EXPECT_EQ(player->getFileCount(), 2);
    EXPECT_TRUE(answers.warnings.empty()) << answers.warningText();
}

TEST_F(StitchWindowTest, SaveRefusesAProjectWithoutInputAndKeepsTheFile) {
    openClips();
    const QString project = file("good.QXVR");
    ASSERT_TRUE(saveAs(project));
    const std::string before = readBytes(project);
    // Only the count is set to zero, which is enough to make the save refuse. The comparison of
    // bytes below shows that the refusal comes before the existing file is touched.
    player->setFileCount(0);
    EXPECT_FALSE(page->onBtnSave(nullptr));
    EXPECT_TRUE(answers.warned(kit::KitStrings::localized("STR_Save_Failed")));
    EXPECT_EQ(readBytes(project), before);
    player->setFileCount(2);
}

// Makes a save fail at the file system, after a first save to the same path has worked.
TEST_F(StitchWindowTest, AWriteThatCannotLandWarnsAndKeepsTheTitle) {
    openClips();
    ASSERT_TRUE(QDir(QString::fromStdString(dir.path())).mkdir("p"));
    ASSERT_TRUE(saveAs(file("p/job.QXVR")));
    const std::string saved = readBytes(file("p/job.QXVR"));
    // The project's folder moves away and a file takes its name: the next write cannot land.
    ASSERT_TRUE(QDir().rename(file("p"), file("moved")));
    {
        // The inner block closes the stream, so the text is on disk before the save runs. With a
        // plain file named p, the path p/job.QXVR has no folder to be written into.
        std::ofstream blocker(file("p").toStdString());
        blocker << "not a folder";
    }
    // The observer is created after the first save, so its count covers only the failing one and
    // must stay at zero.
    ProjectNames names(page);
    // Moves clip 1 to a new start so that the project differs from the saved one. The bytes in the
    // moved folder and in the blocking file must both come through the failed save unchanged.
    ASSERT_TRUE(player->setStartFrame(1, 3));
    EXPECT_FALSE(page->onBtnSave(nullptr));
    EXPECT_TRUE(answers.warned(kit::KitStrings::localized("STR_Save_Failed")));
    EXPECT_EQ(names.posts, 0) << "the title keeps the saved project's name";
    EXPECT_EQ(readBytes(file("moved/job.QXVR")), saved);
    EXPECT_EQ(readBytes(file("p")), "not a folder");
}

TEST_F(StitchWindowTest, SaveAsAppendsTheSuffixAndProposesTheProjectsName) {
    openClips();
    ProjectNames names(page);
    ASSERT_TRUE(saveAs(file("named")));
    EXPECT_TRUE(QFileInfo::exists(file("named.QXVR")));
    EXPECT_EQ(names.last, "named.QXVR");
    EXPECT_EQ(QFileInfo(QString::fromStdString(player->getProjectFileName())).fileName(),
              "named.QXVR");
    // The recorded panel start ends with a bar and the proposed file name. A project that has not
    // been saved yet is proposed as NewProject.QXVR.
    EXPECT_TRUE(answers.panelStarts.back().endsWith("|NewProject.QXVR"));

    // The next panel proposes the project's name.
    EXPECT_TRUE(saveAs(file("second.QXVR")));
    // The proposal is made before the new name is chosen, so it still shows the first name while
    // the title already has the second.
    EXPECT_TRUE(answers.panelStarts.back().endsWith("|named.QXVR"));
    EXPECT_EQ(names.last, "second.QXVR");
}

TEST_F(StitchWindowTest, AProjectWithBothInputsOpensAndNamesTheTitle) {
    const QString project = savedProject();
    EXPECT_FALSE(page->isWorkspaceShown());
    EXPECT_TRUE(player->getFileURL(0).empty());

    ProjectNames names(page);
    answers.filePanels.push_back(project);
    // The click takes the queued path as the panel's reply and starts an opening that finishes
    // later, so nothing about the player is checked until the wait below is over.
    page->openProjectButton()->click();
    ASSERT_TRUE(
        kittest::waitUntil([&] { return page->isWorkspaceShown() && !page->isOpening(); }, 10000));
    settle();
    EXPECT_EQ(names.last, "job.QXVR");
    EXPECT_EQ(player->getFileURL(0), clipA.toStdString());
    EXPECT_EQ(player->getFileURL(1), clipB.toStdString());
    // The one run comes from openClips() inside savedProject(). A project whose two inputs are
    // both found opens without showing the input dialog.
    EXPECT_EQ(answers.inputDialogRuns, 1);  // only the first Open Files
}

TEST_F(StitchWindowTest, SavedOffsetsTrimCalibrationAndOutputSurviveTheRoundTrip) {
    openClips();
    ASSERT_TRUE(player->setStartFrame(1, 5));
    player->setTrimingStart(0.5);
    player->setTrimingEnd(1.5);
    player->setRollVal(0, 12.345);
    player->setPanVal(1, -0.077);
    player->setDistanceVal(1, 1.003);
    player->setOutputSize(2);
    // The offset is set as a frame number but compared as the start value the player derives from
    // it, so that value is read before the exit clears the player. The later check allows a
    // difference of 0.001, while trim, roll and pan must return exactly.
    const double start1 = player->getStart(1);
    const QString project = file("round.QXVR");
    ASSERT_TRUE(saveAs(project));
    ASSERT_TRUE(page->onBtnExit(nullptr));

    reopen(project);
    EXPECT_NEAR(player->getStart(1), start1, 1e-3);
    EXPECT_DOUBLE_EQ(player->getTrimingStart(), 0.5);
    EXPECT_DOUBLE_EQ(player->getTrimingEnd(), 1.5);
    EXPECT_DOUBLE_EQ(player->getRoll(0), 12.345);
    EXPECT_DOUBLE_EQ(player->getPan(1), -0.077);
    // The distance comes back as a fraction. For 1.003 the numerator is 1003, that is, the value
    // in thousandths.
    EXPECT_EQ(player->getDistance(1).nume, 1003);
    EXPECT_EQ(player->getOutputSize(), 2u);
}

TEST_F(StitchWindowTest, AProjectOfOneInputOpensTheDialogPresetWithIt) {
    openClips();
    // Both clips are loaded, but a count of 1 makes the project hold the first one only.
    player->setFileCount(1);
    const QString project = file("one.QXVR");
    ASSERT_TRUE(saveAs(project));
    ASSERT_TRUE(page->onBtnExit(nullptr));

    std::optional<QString> a;
    std::optional<QString> b;
    answers.inputDialogs.push_back([&](workspace::InputDialog& d) {
        a = d.getFileURL(0);
        b = d.getFileURL(1);
        d.dialogCancel();
    });
    page->openProject(project);
    // As a starts without a value, this check also proves that the dialog was shown. Without it
    // the next check would pass even if the callback had never run.
    EXPECT_EQ(a, clipA);
    EXPECT_FALSE(b.has_value());
    EXPECT_FALSE(page->isWorkspaceShown());
}

// Both projects use the same two clips, so renaming a clip on disk is enough to make an input
// missing. Each clip is renamed back before a later step needs it.
TEST_F(StitchWindowTest, AMissingInputIsMarkedAndACancelGoesBackToThePreviousProject) {
    const QString first = savedProject("first.QXVR");
    const QString moved = file("moved.QXVR");
    openClips();
    ASSERT_TRUE(saveAs(moved));
    ASSERT_TRUE(page->onBtnExit(nullptr));
    ASSERT_TRUE(QFile::rename(clipB, file("elsewhere.mp4")));

    // Without a previous project: the dialog shows B as missing, and a cancel opens nothing.
    int missingCode = -1;
    answers.inputDialogs.push_back([&](workspace::InputDialog& d) {
        missingCode = d.record(1).err;
        d.dialogCancel();
    });
    page->openProject(moved);
    EXPECT_EQ(missingCode, 2);
    EXPECT_TRUE(player->getFileURL(0).empty());
    EXPECT_FALSE(page->isWorkspaceShown());
    ASSERT_TRUE(QFile::rename(file("elsewhere.mp4"), clipB));

    // With a previous project: a cancel reads it again and reopens its first input.
    page->openProject(first);
    ASSERT_TRUE(
        kittest::waitUntil([&] { return page->isWorkspaceShown() && !page->isOpening(); }, 10000));
    settle();
    ASSERT_TRUE(QFile::rename(clipA, file("elsewhere.mp4")));
    answers.inputDialogs.push_back([](workspace::InputDialog& d) { d.dialogCancel(); });
    // Earlier openings have run the dialog too, so the check compares with the count taken here
    // instead of a fixed number.
    const int runs = answers.inputDialogRuns;
    page->openProject(moved);
    EXPECT_EQ(answers.inputDialogRuns, runs + 1);
    // Reading the second project had begun when the dialog came up, so the project name is the
    // sign that the cancel went back to the first one.
    EXPECT_EQ(QFileInfo(QString::fromStdString(player->getProjectFileName())).fileName(),
              "first.QXVR");
    ASSERT_TRUE(QFile::rename(file("elsewhere.mp4"), clipA));
}

TEST_F(StitchWindowTest, TheExitQuestionIsAskedForEditedWorkOnly) {
    // New work: asked; No discards.
    openClips();
    // In this queue false stands for No and true for Yes. No lets the exit succeed and drops the
    // clips without a save.
    answers.saveQuestions.push_back(false);
    EXPECT_TRUE(page->onBtnExit(nullptr));
    EXPECT_EQ(answers.saveQuestionsAsked, 1);
    EXPECT_FALSE(page->isWorkspaceShown());
    EXPECT_TRUE(player->getFileURL(0).empty());

    // Workspace hidden: not asked.
    EXPECT_TRUE(page->onBtnExit(nullptr));
    EXPECT_EQ(answers.saveQuestionsAsked, 1);

    // New work, Yes: Save As runs.
    openClips();
    answers.saveQuestions.push_back(true);
    // New work has no file yet, so Yes leads on to the Save As panel, which needs its own queued
    // reply.
    answers.filePanels.push_back(file("asked.QXVR"));
    EXPECT_TRUE(page->onBtnExit(nullptr));
    EXPECT_TRUE(QFileInfo::exists(file("asked.QXVR")));

    // Saved and unedited: not asked; edited: asked, Yes saves to its file.
    page->openProject(file("asked.QXVR"));
    ASSERT_TRUE(
        kittest::waitUntil([&] { return page->isWorkspaceShown() && !page->isOpening(); }, 10000));
    settle();
    const int asked = answers.saveQuestionsAsked;
    // Marks the project as edited so that leaving asks the question. The trim value is what is
    // later looked for in the file.
    player->setProjectEdit();
    player->setTrimingStart(0.25);
    answers.saveQuestions.push_back(true);
    ProjectNames names(page);
    // Leaving by a change of tab goes through the same question as the exit button. The pump lets
    // the page handle it before the checks.
    platform::NotificationCenter::defaultCenter().post(
        kit::MSG_MyChangedTAB, nullptr, platform::Dictionary{{std::string(kit::kKeyTAB), 0}});
    kittest::pump();
    EXPECT_EQ(answers.saveQuestionsAsked, asked + 1);
    EXPECT_FALSE(page->isWorkspaceShown());
    EXPECT_EQ(names.last, "");
    // Reads the file straight into the player, past the page, to prove that 0.25 was written to
    // disk and is not just left over in memory.
    ASSERT_TRUE(player->readProjectFile(file("asked.QXVR").toStdString()));
    EXPECT_DOUBLE_EQ(player->getTrimingStart(), 0.25);
}

TEST_F(StitchWindowTest, QuitAfterAFailedSaveKeepsTheWork) {
    openClips();
    answers.saveQuestions.push_back(true);
    answers.filePanels.push_back("");  // the Save As panel cancelled
    // Yes was answered but nothing was saved, so the exit returns false. A caller must take that
    // as a stop, or the unsaved clips would be lost.
    EXPECT_FALSE(page->onBtnExit(nullptr));
    EXPECT_TRUE(page->isWorkspaceShown());
    EXPECT_EQ(player->getFileURL(0), clipA.toStdString());
}

// Two quick drops of the same project must lead to one opening, since a drop only arms the timer
// and the reading is done when it fires.
TEST_F(StitchWindowTest, ADroppedProjectOpensOnceAfterTheTimer) {
    const QString project = savedProject();
    ProjectNames names(page);
    std::atomic<int> reads{0};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerReadProject, nullptr, [&](const platform::Notification&) { ++reads; });
    dropOn(page->background(), {project});
    dropOn(page->background(), {project});
    // Each drop clears the title at once, hence two posts with an empty name, while the count of
    // reads stays at zero until the timer has run.
    EXPECT_EQ(names.posts, 2);
    EXPECT_EQ(names.last, "");
    EXPECT_TRUE(page->isTimerPending());
    EXPECT_EQ(reads, 0);
    ASSERT_TRUE(
        kittest::waitUntil([&] { return page->isWorkspaceShown() && !page->isOpening(); }, 10000));
    settle();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(names.last, "job.QXVR");
}

TEST_F(StitchWindowTest, ThreeDroppedFilesFillBothSlotsAndTheThirdIsIgnored) {
    const QString third =
        QString::fromStdString(playertest::cameraMovie(dir, "c.mp4", 256, 256, 1.0));
    std::optional<QString> a;
    std::optional<QString> b;
    answers.inputDialogs.push_back([&](workspace::InputDialog& d) {
        a = d.getFileURL(0);
        b = d.getFileURL(1);
        d.dialogOk();
    });
    // The workspace is still hidden here, so the drop itself has to bring up the input dialog. It
    // arrives with the first two files in its slots, and the callback accepts them as they are.
    dropOn(page->sourcePane()->thumbnail(0), {clipA, clipB, third});
    ASSERT_TRUE(
        kittest::waitUntil([&] { return page->isWorkspaceShown() && !page->isOpening(); }, 10000));
    settle();
    EXPECT_EQ(a, clipA);
    EXPECT_EQ(b, clipB);
    EXPECT_EQ(player->getFileURL(1), clipB.toStdString());
}

TEST_F(StitchWindowTest, FilesDroppedOnTheOpenDialogReachItsSlots) {
    std::optional<QString> a;
    std::optional<QString> b;
    answers.inputDialogs.push_back([&](workspace::InputDialog& d) {
        const auto views = d.panel()->findChildren<kit::MyCustomView*>();
        ASSERT_FALSE(views.isEmpty());
        // The dialog is stricter than the page: a drop of three files is refused as a whole
        // instead of being cut to two. Both slots must therefore be filled by the second drop
        // alone.
        dropOn(views.first(), {clipA, clipB, clipA});  // three: ignored
        EXPECT_FALSE(d.getFileURL(0).has_value());
        dropOn(views.first(), {clipA, clipB});
        a = d.getFileURL(0);
        b = d.getFileURL(1);
        d.dialogCancel();
    });
    page->openFileButton()->click();
    EXPECT_EQ(a, clipA);
    EXPECT_EQ(b, clipB);
}

// The page has to compare the drop's target with its own views, because the notification reaches
// it whatever the target is.
TEST_F(StitchWindowTest, ADropOnAForeignViewChangesNothing) {
    openClips();
    kit::MyCustomView foreign(nullptr);
    ProjectNames names(page);
    dropOn(&foreign, {clipA});
    dropOn(nullptr, {clipA});
    kittest::pump();
    EXPECT_FALSE(page->isTimerPending());
    EXPECT_EQ(names.posts, 0);
    EXPECT_EQ(player->getFileURL(0), clipA.toStdString());
    // The clips are new work, so a drop that the page accepted would have asked the save question.
    // A count of zero shows that it was turned away before that point.
    EXPECT_EQ(answers.saveQuestionsAsked, 0);
}

TEST_F(StitchWindowTest, ADropOverEditedWorkAsksFirstAndCancelsTheEffectDialog) {
    openClips();
    page->StitchPreviewWindowOnBtnEffect(page->previewPane(), nullptr);
    ASSERT_NE(page->effectDialog(), nullptr);

    // Yes with a cancelled Save As panel: the work stays.
    answers.saveQuestions.push_back(true);
    answers.filePanels.push_back("");
    // The question comes first. Since the save falls through, the drop ends there: no timer is
    // armed and slot 0 keeps clip A, although the effect dialog is still closed.
    dropOn(page->previewPane()->view_stitch, {clipB});
    EXPECT_EQ(answers.saveQuestionsAsked, 1);
    EXPECT_FALSE(page->isTimerPending());
    EXPECT_EQ(player->getFileURL(0), clipA.toStdString());
    // The dialog may go away only after the call has returned, so its end is waited for.
    ASSERT_TRUE(kittest::waitUntil([&] { return page->effectDialog() == nullptr; }));

    // No: the drop goes on with the dialog.
    answers.saveQuestions.push_back(false);
    // The reply puts the clips in swapped order, so clip B in slot 0 at the end proves that the
    // new inputs were opened over the old ones.
    answers.inputDialogs.push_back(chooseFiles(clipB, clipA));
    dropOn(page->previewPane()->view_stitch, {clipB});
    EXPECT_EQ(answers.saveQuestionsAsked, 2);
    // The workspace was on screen all along and says nothing about progress here, so the wait
    // looks at the timer and the opening instead.
    ASSERT_TRUE(
        kittest::waitUntil([&] { return !page->isTimerPending() && !page->isOpening(); }, 10000));
    settle();
    EXPECT_EQ(player->getFileURL(0), clipB.toStdString());
}

TEST_F(StitchWindowTest, GetIDStartsTheTabEmpty) {
    // Opens the clip in the player directly, without the page. The call to getID() has the side
    // effect of clearing it, so it must not be used as a plain getter while work is open.
    ASSERT_TRUE(player->openFileIndex(clipA.toStdString(), 0));
    EXPECT_EQ(page->getID(), "StitchWindow");
    EXPECT_TRUE(player->getFileURL(0).empty());
    EXPECT_FALSE(page->isWorkspaceShown());
}

TEST_F(StitchWindowTest, TheMenuOpensBelowTheFileButtonAndToggles) {
    openClips();
    page->onBtnMenu(page->menuButton());
    EXPECT_TRUE(page->menu()->isVisible());
    page->onBtnMenu(page->menuButton());
    EXPECT_FALSE(page->menu()->isVisible());
    page->onBtnMenu(page->menuButton());
    // The menu is open again at this point. A mouse press reported by the viewer closes it,
    // without another click on the File button.
    platform::NotificationCenter::defaultCenter().post(viewer::MSG_MyMouseDown, nullptr);
    EXPECT_FALSE(page->menu()->isVisible());
    EXPECT_TRUE(page->clickedButtonInMenu(9));
}

}  // namespace

namespace {

// Adds nothing to the fixture; the separate suite name lets the slower audio searches be chosen or
// left out with a test filter.
class StitchWindowAudioTest : public stitchtest::StitchWindowFixture {};

TEST_F(StitchWindowAudioTest, AudioSyncKeepsTheBusyPanelUntilTheSearchAnswers) {
    const QString a = QString::fromStdString(playertest::burstMovie(dir, "ba.mp4", 3.0, 1.0));
    const QString b = QString::fromStdString(playertest::burstMovie(dir, "bb.mp4", 3.0, 1.5));
    openClips(a, b);
    // This local counter hides the fixture's member of the same name, so the dialog queues cannot
    // be reached by that name further down in this test.
    std::atomic<int> answers{0};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerSearch, nullptr, [&](const platform::Notification&) { ++answers; });
    page->StitchSourceWindowOnBtnAudio(page->sourcePane(), nullptr);
    ASSERT_NE(page->progressPanel(), nullptr);
    EXPECT_EQ(page->progressPanel()->type(), workspace::StitchWindow::kPanelBusy);
    page->fireTimer();  // the 1.5 s tick before the answer leaves the panel up
    // The search may have answered already, in which case the panel is rightly gone. The check is
    // therefore made only while no answer has been counted.
    if (answers == 0) {
        EXPECT_NE(page->progressPanel(), nullptr);
    }
    ASSERT_TRUE(kittest::waitUntil([&] { return answers > 0; }, 60000));
    kittest::pump();
    EXPECT_EQ(page->progressPanel(), nullptr);
    // The bursts lie at 1.0 and 1.5, so the starts must differ by 1.0 - 1.5 = -0.5. The tolerance
    // accepts anything from -0.55 to -0.45.
    EXPECT_NEAR(player->getStart(0) - player->getStart(1), -0.5, 0.05)
        << player->getStart(0) << " " << player->getStart(1);
}

// The program's first window (800 x 600, the page 800 x 540): with the sync pane below, the
// source pane is shorter than at a larger size, and Audio Sync stands whole above the sync pane.
TEST_F(StitchWindowAudioTest, AtTheFirstWindowSizeAudioSyncStandsClearOfTheSyncPane) {
    const QString a = QString::fromStdString(playertest::burstMovie(dir, "ba.mp4", 3.0, 1.0));
    const QString b = QString::fromStdString(playertest::burstMovie(dir, "bb.mp4", 3.0, 1.5));
    // Laid out large first: the smaller size must not keep the larger one's frames.
    openClips(a, b);
    page->resize(800, 540);
    page->changeLayout(false);
    kit::MyButton* button = page->sourcePane()->audioButton();
    ASSERT_TRUE(kittest::waitUntil([&] { return button->isVisible(); }, 10000));
    // Converts a widget's frame to page coordinates. The button, the panes and the thumbnails have
    // different parents, so their own geometries could not be compared directly.
    const auto inPage = [this](const QWidget* w) {
        return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
    };
    ASSERT_TRUE(kittest::waitUntil(
        [&] { return inPage(page->sourcePane()).contains(inPage(button)); }, 5000))
        << "the button lies outside its pane";
    ASSERT_FALSE(page->syncHolder()->isHidden());
    EXPECT_FALSE(inPage(button).intersects(inPage(page->syncHolder())));
    // QRect::bottom() is the last row inside the rectangle, so 539 means that the sync pane ends
    // exactly at the page height of 540.
    EXPECT_EQ(inPage(page->syncHolder()).bottom(), 539);
    // The thumbnails above it keep their square shape.
    const QRect second = inPage(page->sourcePane()->thumbnail(1));
    EXPECT_EQ(second.width(), second.height());
    EXPECT_LE(second.bottom(), inPage(button).top());
}

TEST_F(StitchWindowAudioTest, AResultForFilesNoLongerOpenIsNotApplied) {
    const QString a = QString::fromStdString(playertest::burstMovie(dir, "ba.mp4", 3.0, 1.0));
    const QString b = QString::fromStdString(playertest::burstMovie(dir, "bb.mp4", 3.0, 1.5));
    openClips(a, b);
    std::atomic<int> answers{0};
    std::atomic<bool> withResult{false};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerSearch, nullptr, [&](const platform::Notification& n) {
            // The flag is set before the counter goes up, so once the wait below sees an answer,
            // the flag already belongs to it.
            withResult = n.userInfo.contains(media::key::kResult1);
            ++answers;
        });
    page->StitchSourceWindowOnBtnAudio(page->sourcePane(), nullptr);
    // Replaces slot 1 in the player while the search for the earlier pair is under way, so the
    // offset found would belong to a file that is no longer there.
    ASSERT_TRUE(player->openFileIndex(clipB.toStdString(), 1));  // slot 1 changes meanwhile
    ASSERT_TRUE(kittest::waitUntil([&] { return answers > 0; }, 60000));
    kittest::pump();
    // The search still answers, so that the busy panel can be taken down, but its notification
    // carries no result. Start 1 stays at 0.0 instead of taking an offset meant for the old pair.
    EXPECT_FALSE(withResult);
    EXPECT_EQ(player->getStart(1), 0.0);
    EXPECT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }, 5000));
}

}  // namespace
