// The export and simple output dialogs over a real player: the size lists by type, aspect code
// and projection, the Normal / VR360 choice, the save panel refusing the sources and folders
// without room, OK refusing a full disk, and an empty list keeping OK off.

#include "output/ExportOutputDialog.h"
#include "output/SimpleOutputDialog.h"

#include <QtTest/QTest>

#include <filesystem>

#include "OutputDialogTestSupport.h"
#include "kit/KitStrings.h"

namespace output {
namespace {

using outputtest::PlayerWithClip;

// Keeps the texts untrimmed and in row order, so the comparisons also cover the leading blanks
// that pad shorter numbers.
std::vector<std::string> entries(const QComboBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) {
        out.push_back(list->itemText(i).toStdString());
    }
    return out;
}

class SimpleOutputDialogTest : public ::testing::Test {
protected:
    static constexpr QRectF kOwner{100, 100, 800, 600};
    // Lets a test decide how much free disk space is reported, so the limits can be met to the
    // byte.
    outputtest::SystemSeams seams;
    outputtest::WarningAnswerer warnings;
};

TEST_F(SimpleOutputDialogTest, SizeListsByTypeAspectAndStoredSize) {
    // A size is stored as the list's offset plus its row. With offset 6, a stored 8 selects row 2,
    // "1920 x 1080". A stored 2 lies below that offset, so the first row is selected and OK writes
    // 6.
    struct Case {
        int type;
        int aspect;
        int stored;
        std::vector<std::string> entries;
        int offset;
        std::string selected;
        int okRow;  // what OK writes with the selection moved to `pick` (-1 keeps it)
        int pick;
    };
    const std::vector<std::string> wide = {"3840 x 2160", "2560 x 1440", "1920 x 1080",
                                           "1280 x  720", " 640 x  360"};
    const std::vector<std::string> twoToOne = {"3840 x 1920", "2880 x 1440", "1920 x  960",
                                               "1440 x  720", " 720 x  360"};
    // The aspect codes read as ratios: 169 lists 16:9 sizes, 21 lists 2:1 and 43 lists 4:3. Types
    // 2 and 3 are stills, with shorter lists and offsets of their own.
    const Case cases[] = {
        {1, 169, 8, wide, 6, "1920 x 1080", 8, -1},
        {1, 169, 2, wide, 6, "3840 x 2160", 6, -1},
        {0, 21, 5, twoToOne, 1, " 720 x  360", 5, -1},
        {1,
         43,
         0,
         {"2880 x 2160", "1920 x 1440", "1440 x 1080", " 960 x  720", " 640 x  480"},
         11,
         "2880 x 2160",
         12,
         1},
        {2, 21, 0, {"3840 x 1920", "1920 x  960", "1280 x  640"}, 4, "3840 x 1920", 5, 1},
        {3, 21, 0, {"7680 x 3840", "5760 x 2880", "3840 x 1920"}, 13, "7680 x 3840", 13, -1},
    };
    // One player serves all cases, so what OK writes in one is still there in the next. The still
    // size 5 written for type 2 lies below the offset 13 of type 3, which therefore opens on its
    // first row.
    PlayerWithClip source(1920, 960);
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", aspect " + std::to_string(c.aspect) +
                     ", stored " + std::to_string(c.stored));
        source.player.setOutputAspect(c.aspect);
        source.player.setOutputSize(static_cast<uint32_t>(c.stored));
        SimpleOutputDialog d(&source.player, kOwner, c.type);
        EXPECT_EQ(entries(d.cmb_OutputSize), c.entries);
        EXPECT_EQ(d.offset(), c.offset);
        EXPECT_EQ(d.cmb_OutputSize->currentText().toStdString(), c.selected);
        EXPECT_EQ(d.panel()->size(), QSize(416, 232));
        if (c.pick >= 0) {
            d.cmb_OutputSize->setCurrentIndex(c.pick);
        }
        d.dialogOk();
        // Stills and movies are written to separate player settings, so the result has to be read
        // from the matching one.
        const bool still = c.type >= 2;
        EXPECT_EQ(still ? source.player.getStillOutputSize()
                        : static_cast<int>(source.player.getOutputSize()),
                  c.okRow);
        EXPECT_EQ(source.player.getOutputFile(), d.outputURL());
        EXPECT_EQ(std::filesystem::path(d.outputURL()).extension(), still ? ".JPG" : ".mp4");
    }
    EXPECT_TRUE(warnings.messages.empty());
}

TEST_F(SimpleOutputDialogTest, ExportChoosesBetweenTheProjectionAndThePanorama) {
    PlayerWithClip source(1920, 960);
    source.player.setOutputAspect(169);
    // The last argument is the projection code; 14 is the fisheye view. The dialog opens on VR360
    // and lists 2:1 sizes although the player's aspect is 169, which counts only once Normal is
    // chosen.
    ExportOutputDialog d(&source.player, kOwner, 1, 14);
    EXPECT_EQ(d.panel()->size(), QSize(416, 382));
    EXPECT_EQ(d.btn_RadioVR360->getBgState(), 1);
    EXPECT_EQ(d.btn_TextNormal->_btnstr, kit::KitStrings::localized("STR_Fish_Eye"));
    EXPECT_EQ(entries(d.cmb_OutputSize),
              (std::vector<std::string>{"3840 x 1920", "2880 x 1440", "1920 x  960", "1440 x  720",
                                        " 720 x  360"}));
    EXPECT_EQ(d.offset(), 1);
    EXPECT_TRUE(d.getOverrideVR360());
    outputtest::click(d.btn_TextNormal);
    EXPECT_EQ(d.btn_RadioNormal->getBgState(), 1);
    EXPECT_EQ(d.btn_RadioVR360->getBgState(), 0);
    EXPECT_EQ(d.offset(), 6);
    EXPECT_EQ(d.cmb_OutputSize->currentText(), "3840 x 2160");
    EXPECT_FALSE(d.getOverrideVR360());
    d.onBtnVR360();
    EXPECT_EQ(d.offset(), 1);
    EXPECT_TRUE(d.getOverrideVR360());

    // Code 12 leaves nothing to choose: Normal is disabled, and calling its handler directly must
    // not move the selection either.
    ExportOutputDialog eq(&source.player, kOwner, 1, 12);
    EXPECT_FALSE(eq.btn_RadioNormal->isEnabled());
    EXPECT_FALSE(eq.btn_TextNormal->isEnabled());
    EXPECT_FALSE(eq.btn_ImageNormal->isEnabled());
    eq.onBtnNormal();
    EXPECT_EQ(eq.btn_RadioVR360->getBgState(), 1);
    EXPECT_FALSE(eq.getOverrideVR360()) << "the equirectangular view already is the panorama";

    // A code without a title or picture can still be chosen as Normal, and it then uses the sizes
    // of the player's aspect.
    ExportOutputDialog other(&source.player, kOwner, 1, 3);
    EXPECT_TRUE(other.btn_TextNormal->_btnstr.isEmpty());
    EXPECT_TRUE(other.btn_ImageNormal->icon().isNull());
    other.onBtnNormal();
    EXPECT_FALSE(other.getOverrideVR360());
    EXPECT_EQ(other.offset(), 6);

    // Aspect 0 has no sizes, which empties the Normal list only. The VR360 list does not depend on
    // the aspect, so OK is enabled at first and again after switching back.
    source.player.setOutputAspect(0);
    ExportOutputDialog none(&source.player, kOwner, 1, 14);
    EXPECT_TRUE(none.shell().btn_OK->isEnabled());
    none.onBtnNormal();
    EXPECT_EQ(none.cmb_OutputSize->count(), 0);
    EXPECT_FALSE(none.shell().btn_OK->isEnabled()) << "no size, nothing to write";
    EXPECT_EQ(none.text_OutputSize->text(), kit::KitStrings::localized("STR_No_Output_Size"));
    none.onBtnVR360();
    EXPECT_TRUE(none.shell().btn_OK->isEnabled());
}

TEST_F(SimpleOutputDialogTest, AnEmptySizeListKeepsOkOff) {
    PlayerWithClip source(1920, 960);
    source.player.setOutputAspect(169);
    // 14 would be the second row of the type 3 list at aspect 21, whose offset is 13. At aspect
    // 169 that type has no sizes, and a stored value must not make up for that.
    source.player.setStillOutputSize(14);
    SimpleOutputDialog d(&source.player, kOwner, 3);
    EXPECT_EQ(d.cmb_OutputSize->count(), 0);
    EXPECT_FALSE(d.shell().btn_OK->isEnabled());
    EXPECT_EQ(d.text_OutputSize->text(), kit::KitStrings::localized("STR_No_Output_Size"));
}

TEST_F(SimpleOutputDialogTest, TheSavePanelRefusesTheSourceButNotAnotherCase) {
    // The upper-case extension matters: the proposal is "clip.mp4", which on a case-sensitive file
    // system is a different file from the source.
    PlayerWithClip source(1920, 960, "clip.MP4");
    source.player.setOutputAspect(21);
    const std::string symlink = source.dir.file("link.mp4");
    const std::string hardlink = source.dir.file("hard.mp4");
    // Both links reach the source under other names, so comparing paths as text would not catch
    // them.
    std::filesystem::create_symlink(source.path, symlink);
    std::filesystem::create_hard_link(source.path, hardlink);
    const std::string lower = source.dir.file("clip.mp4");
    SimpleOutputDialog d(&source.player, kOwner, 1);
    EXPECT_EQ(d.outputURL(), lower) << "the proposal beside the source";
    const std::string overwrite = kit::KitStrings::localized("STR_overwrite_01").toStdString();
    {
        // The script answers the panel's openings in turn. Each of the three refusals brings a
        // warning and opens the panel again, and the fourth answer cancels, hence four requests
        // but three warnings.
        outputtest::SavePanelScript panel({symlink, hardlink, source.path, ""});
        outputtest::click(d.btn_Path);
        EXPECT_EQ(panel.requests.size(), 4u);
        EXPECT_EQ(warnings.messages, std::vector<std::string>(3, overwrite));
        EXPECT_EQ(d.outputURL(), lower) << "a cancel keeps the proposal";
    }
    // Cleared so that the next block sees only warnings of its own.
    warnings.messages.clear();
    {
        // Another file that only differs in case is another file here.
        outputtest::SavePanelScript panel({lower});
        d.onBtnPath();
        EXPECT_TRUE(warnings.messages.empty());
        EXPECT_EQ(d.outputURL(), lower);
    }
    EXPECT_EQ(source.player.getDefaultURL(), platform::FileURL::fromPath(source.dir.path()))
        << "this panel never sets it";
}

TEST_F(SimpleOutputDialogTest, FoldersWithoutRoomAreRefused) {
    PlayerWithClip source(1920, 960);
    source.player.setOutputAspect(21);
    const std::string diskFull = kit::KitStrings::localized("STR_Disk_Full").toStdString();
    const std::string chosen = source.dir.file("chosen.mp4");
    struct Case {
        int type;
        double freeBytes;
        bool refused;
    };
    // A movie of type 1 needs 5000000 free bytes, and exactly that many is enough. A still of type
    // 3 is refused at 1499999.
    const Case cases[] = {
        {1, 4999999, true}, {1, 5000000, false}, {3, 1499999, true}, {3, 1600000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", free " + std::to_string(c.freeBytes));
        warnings.messages.clear();
        SimpleOutputDialog d(&source.player, kOwner, c.type);
        const std::string proposal = d.outputURL();
        // Set after the dialog is built and its proposal read, so this amount is what the chosen
        // file is judged by.
        seams.freeBytes(c.freeBytes);
        // The second answer is needed only after a refusal, when the panel opens again and has to
        // be cancelled. An accepted choice leaves it unused.
        outputtest::SavePanelScript panel({chosen, ""});
        d.onBtnPath();
        EXPECT_EQ(warnings.messages,
                  c.refused ? std::vector<std::string>{diskFull} : std::vector<std::string>{});
        EXPECT_EQ(d.outputURL(), c.refused ? proposal : chosen);
    }

    warnings.messages.clear();
    // 3 differs from the 1 that OK will write for row 0 at offset 1, so an early write would show.
    source.player.setOutputSize(3);
    SimpleOutputDialog d(&source.player, kOwner, 0);
    d.cmb_OutputSize->setCurrentIndex(0);
    seams.freeBytes(1400000);
    bool ended = false;
    // Runs inside the modal loop, which allows both halves to be checked: the first OK is refused
    // and the loop goes on, then with 1500000 bytes the second one ends it.
    QTimer::singleShot(0, [&] {
        d.dialogOk();
        EXPECT_EQ(warnings.messages, std::vector<std::string>{diskFull});
        EXPECT_TRUE(d.panel()->isRunningModal()) << "the dialog stays open";
        EXPECT_EQ(source.player.getOutputSize(), 3u) << "nothing written";
        seams.freeBytes(1500000);
        d.dialogOk();
        ended = true;
    });
    EXPECT_EQ(d.runModal(), 1);
    // Confirms that the queued steps ran to their end and that nothing else closed the dialog
    // first.
    EXPECT_TRUE(ended);
    EXPECT_EQ(source.player.getOutputSize(), 1u);
}

TEST_F(SimpleOutputDialogTest, CloseLeavesTheProposalInThePlayer) {
    PlayerWithClip source(1920, 960);
    source.player.setOutputAspect(21);
    SimpleOutputDialog d(&source.player, kOwner, 1);
    QTimer::singleShot(0, [&] { outputtest::click(d.shell().btn_cancel); });
    // The result is 0, as for a cancel, yet the player already holds the proposed path. Code that
    // reads the output file must therefore not take it as a sign that OK was pressed.
    EXPECT_EQ(d.runModal(), 0);
    EXPECT_EQ(source.player.getOutputFile(), source.dir.file("clip(1).mp4"))
        << "clip.mp4 is the source itself, so the proposal takes the next name";
}

}  // namespace
}  // namespace output
