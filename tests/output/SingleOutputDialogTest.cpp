// The re-record dialog over a real player: the size list by aspect code and remembered size, OK
// storing position plus offset, the operation choice, the open file refused under another
// extension and by device and inode, the free-space refusals and the proposal's free name.

#include "output/SingleOutputDialog.h"

#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

#include "OutputDialogTestSupport.h"
#include "kit/KitStrings.h"

namespace output {
namespace {

using outputtest::PlayerWithClip;

// Each test builds its own player and dialog. The fixture adds what they share: the control over
// free disk space and the record of warnings shown, whose messages are compared with localized
// text through key().
class SingleOutputDialogTest : public ::testing::Test {
protected:
    static constexpr QRectF kOwner{100, 100, 800, 600};
    outputtest::SystemSeams seams;
    outputtest::WarningAnswerer warnings;
    std::string key(const char* k) { return kit::KitStrings::localized(k).toStdString(); }
};

TEST_F(SingleOutputDialogTest, SizesFollowTheAspectAndTheRememberedSize) {
    struct Case {
        int aspect;
        int remembered;
        int rows;
        int offset;
        int position;
        const char* selected;
    };
    // The position is the remembered number less the offset when that falls inside the list,
    // otherwise 0. For aspect 169 the offset is 6 with 5 rows, so 8 gives 2, while 2 (below 6) and
    // 15 (9, past the last row) fall back to the first. For aspect 43, 12 less 11 gives 1.
    const Case cases[] = {
        {169, 8, 5, 6, 2, "1920 x 1080"},  {169, 2, 5, 6, 0, "3840 x 2160"},
        {169, 15, 5, 6, 0, "3840 x 2160"}, {21, 0, 6, 0, 0, "5760 x 2880"},
        {21, 5, 6, 0, 5, " 720 x  360"},   {43, 12, 5, 11, 1, "1920 x 1440"},
    };
    PlayerWithClip source(1920, 960);
    for (const Case& c : cases) {
        SCOPED_TRACE("aspect " + std::to_string(c.aspect) + ", remembered " +
                     std::to_string(c.remembered));
        source.player.setOutputAspect(c.aspect);
        source.player.setOutputSize(static_cast<uint32_t>(c.remembered));
        SingleOutputDialog d(&source.player, kOwner);
        EXPECT_EQ(d.cmb_OutputSize->count(), c.rows);
        EXPECT_EQ(d.offset(), c.offset);
        EXPECT_EQ(d.cmb_OutputSize->currentIndex(), c.position);
        EXPECT_EQ(d.cmb_OutputSize->currentText().toStdString(), c.selected);
        EXPECT_TRUE(d.shell().btn_OK->isEnabled());
        EXPECT_EQ(d.shell().view_bg->size(), QSize(416, 336));
    }
}

TEST_F(SingleOutputDialogTest, OkStoresPositionPlusOffsetAndTheFile) {
    PlayerWithClip source(1920, 960);
    source.player.setOutputAspect(43);
    SingleOutputDialog d(&source.player, kOwner);
    d.cmb_OutputSize->setCurrentIndex(3);
    // A zero timer fires only once an event loop turns, so dialogOk() runs inside runModal() and
    // can end it. Called before runModal(), there would be no modal run to end.
    QTimer::singleShot(0, [&] { d.dialogOk(); });
    EXPECT_EQ(d.runModal(), 1);
    // Position 3 of the aspect 43 list plus its offset 11.
    EXPECT_EQ(source.player.getOutputSize(), 14u);
    EXPECT_EQ(source.player.getOutputFile(), d.outputURL());
    int size = -1;
    int operation = -1;
    d.getParameter(&size, &operation);
    EXPECT_EQ(size, 3) << "the position, without the offset";
    EXPECT_EQ(operation, 0);
    // Either pointer may be null: the call passes here simply by returning.
    d.getParameter(nullptr, nullptr);
}

TEST_F(SingleOutputDialogTest, AnUnknownAspectListsNothingAndKeepsOkOff) {
    PlayerWithClip source(1920, 960);
    source.player.setOutputAspect(0);
    // 7 would be a usable size for aspect 169 (position 1), but aspect 0 has no list, so it must
    // neither be selected nor overwritten.
    source.player.setOutputSize(7);
    SingleOutputDialog d(&source.player, kOwner);
    EXPECT_EQ(d.cmb_OutputSize->count(), 0);
    EXPECT_FALSE(d.shell().btn_OK->isEnabled());
    QTest::mouseClick(d.shell().btn_OK, Qt::LeftButton);
    EXPECT_EQ(source.player.getOutputSize(), 7u);
}

TEST_F(SingleOutputDialogTest, TheOperationIsOneChoiceOfTwo) {
    PlayerWithClip source(1920, 960);
    source.player.setOutputAspect(21);
    SingleOutputDialog d(&source.player, kOwner);
    EXPECT_EQ(d.btn_OutputOperation1->getBgState(), 1);
    EXPECT_EQ(d.btn_OutputOperation2->getBgState(), 0);
    struct Step {
        QAbstractButton* control;
        int operation;
    };
    // Labels act like their buttons, and the second click in a row on btn_OutputOperation2 must
    // leave it chosen: the pair is a choice of one, not two toggles.
    const Step steps[] = {{d.text_OutputOperation2, 1},
                          {d.text_OutputOperation1, 0},
                          {d.btn_OutputOperation2, 1},
                          {d.btn_OutputOperation2, 1},
                          {d.btn_OutputOperation1, 0}};
    for (const Step& s : steps) {
        s.control->click();
        int operation = -1;
        d.getParameter(nullptr, &operation);
        EXPECT_EQ(operation, s.operation);
        EXPECT_EQ(d.btn_OutputOperation1->getBgState(), 1 - s.operation);
        EXPECT_EQ(d.btn_OutputOperation2->getBgState(), s.operation);
    }
    EXPECT_EQ(source.player.getOutputAspect(), 21) << "the choice is not written into the player";
}

TEST_F(SingleOutputDialogTest, TheOpenFileIsRefusedUnderAnotherExtensionAndByInode) {
    PlayerWithClip source(1920, 960, "clip.MP4");
    source.player.setOutputAspect(21);
    const std::string hardlink = source.dir.file("hard.mp4");
    // A hard link has a path of its own but the device and inode of the open clip, so comparing
    // names can't find it out.
    std::filesystem::create_hard_link(source.path, hardlink);
    const std::string lower = source.dir.file("clip.mp4");
    const std::string other = source.dir.file("other.mp4");
    SingleOutputDialog d(&source.player, kOwner);
    ASSERT_EQ(d.outputURL(), lower);
    EXPECT_EQ(source.player.getOutputFile(), lower) << "handed over at once";
    // Answers are taken in order: the first two name the open file and cost a warning each, the
    // third is accepted.
    outputtest::SavePanelScript panel({lower, hardlink, other});
    d.onBtnPath();
    EXPECT_EQ(panel.requests.size(), 3u) << "the panel opens again after each warning";
    EXPECT_EQ(warnings.messages, std::vector<std::string>(2, key("STR_overwrite_01")));
    EXPECT_EQ(d.outputURL(), other);
    EXPECT_EQ(d.text_Filename->text(), "other.mp4");
}

TEST_F(SingleOutputDialogTest, WithoutRoomBrowseAsksAgainAndOkStaysOpen) {
    PlayerWithClip source(1920, 960);
    source.player.setOutputAspect(21);
    SingleOutputDialog d(&source.player, kOwner);
    const std::string proposal = d.outputURL();
    const std::string chosen = source.dir.file("chosen.mp4");
    // One byte below the 5000000 that lets OK through further down.
    seams.freeBytes(4999999);
    {
        outputtest::SavePanelScript panel({chosen, ""});
        d.onBtnPath();
        EXPECT_EQ(warnings.messages, std::vector<std::string>{key("STR_Disk_Full")});
        EXPECT_EQ(d.outputURL(), proposal) << "a cancel keeps the output";
    }
    warnings.messages.clear();
    // The stored 3 differs from the chosen position 1, so the checks can tell an OK that was
    // refused (still 3) from one that went through (1 plus offset 0).
    source.player.setOutputSize(3);
    d.cmb_OutputSize->setCurrentIndex(1);
    bool ended = false;
    // Both attempts run inside the modal loop: the first has to leave the panel running, the
    // second, with room again, ends it with 1.
    QTimer::singleShot(0, [&] {
        d.dialogOk();
        EXPECT_EQ(warnings.messages, std::vector<std::string>{key("STR_Disk_Full")});
        EXPECT_TRUE(d.panel()->isRunningModal());
        EXPECT_EQ(source.player.getOutputSize(), 3u);
        seams.freeBytes(5000000);
        d.dialogOk();
        ended = true;
    });
    EXPECT_EQ(d.runModal(), 1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(source.player.getOutputSize(), 1u);
}

TEST_F(SingleOutputDialogTest, WithoutASourceNewVideoTakesTheFirstFreeName) {
    playertest::ScratchDir dir;
    media::MyAVPlayer player;
    player.setDefaultURL(platform::FileURL::fromPath(dir.path()));
    player.setOutputAspect(169);
    {
        SingleOutputDialog d(&player, kOwner);
        EXPECT_EQ(d.outputURL(), dir.file("NewVideo.mp4"));
        EXPECT_EQ(d.text_Filename->text(), "NewVideo.mp4");
    }
    // The first dialog is gone and the name is now taken on disk, so a newly built dialog has to
    // look for the next one.
    std::ofstream(dir.file("NewVideo.mp4")) << "x";
    SingleOutputDialog d(&player, kOwner);
    EXPECT_EQ(d.outputURL(), dir.file("NewVideo(1).mp4"));
    QTimer::singleShot(0, [&] { d.dialogCancel(); });
    EXPECT_EQ(d.runModal(), 0);
    EXPECT_EQ(player.getOutputFile(), dir.file("NewVideo(1).mp4")) << "kept after a cancel";

    // With a null player the dialog still builds and lists nothing, and dialogOk() has to return
    // without touching a player.
    SingleOutputDialog none(nullptr, kOwner);
    EXPECT_EQ(none.cmb_OutputSize->count(), 0);
    none.dialogOk();
}

}  // namespace
}  // namespace output
