// The stitch output dialog over a real player with generated camera clips: the size lists by
// source and system version, the codec rule, the audio controls, the upload-only form, what OK,
// Cancel and Reset leave in the player, and the save panel refusing the source itself.

#include "output/StitchOutputDialog.h"

#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

#include "OutputDialogTestSupport.h"
#include "kit/KitStrings.h"

namespace output {
namespace {

using outputtest::PlayerWithClip;

// Runs the dialog over an in-memory credential store and a system version the tests can set. Tests
// start with no accounts, so upload stays off unless a test stores some.
class StitchOutputDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        outputtest::clearAccounts();
        SNSCredentialStore::replaceSystemForTesting(tokens);
    }
    void TearDown() override { SNSCredentialStore::replaceSystemForTesting(nullptr); }
    // Shows the dialog without a modal run, so a test can work the controls and read them back
    // directly. The player has to outlive the returned dialog, which is given its address.
    static std::unique_ptr<StitchOutputDialog> open(media::MyAVPlayer& player) {
        auto d = std::make_unique<StitchOutputDialog>(&player, QRectF(100, 100, 800, 600));
        d->shell().show();
        return d;
    }
    static std::vector<std::string> entries(const QComboBox* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) {
            out.push_back(list->itemText(i).toStdString());
        }
        return out;
    }
    static void choose(QComboBox* list, int position) {
        // Setting the index from code does not emit activated(), which Qt keeps for a user's pick,
        // so it is emitted by hand to let the dialog react.
        list->setCurrentIndex(position);
        emit list->activated(position);
    }
    static void click(QWidget* w) { outputtest::click(w); }
    static bool checked(const kit::MyCheckBtn* b) { return b->getBgState() == 1; }

    std::shared_ptr<snstest::MemoryCredentialStore> tokens =
        std::make_shared<snstest::MemoryCredentialStore>();
    outputtest::SystemSeams seams;
    outputtest::WarningAnswerer warnings;
};

TEST_F(StitchOutputDialogTest, SizeListsBySourceVersionAndStoredSize) {
    const std::vector<std::string> from3840 = {"3840 x 1920", "2880 x 1440", "1920 x  960",
                                               "1440 x  720", " 720 x  360"};
    // The lists are one series cut at the top: 5760 x 2880 is added in front for the widest
    // source, and the first row is dropped for a 2880 wide one.
    std::vector<std::string> from5760 = from3840;
    from5760.insert(from5760.begin(), "5760 x 2880");
    const std::vector<std::string> from2880(from3840.begin() + 1, from3840.end());
    struct Case {
        int side;
        const char* version;
        int stored;
        std::vector<std::string> entries;
        int offset;
        int selected;
        bool codecList;
    };
    // The output is twice as wide as the side, so side 1440 starts at 2880 x 1440. The offset
    // counts sizes left out at the top: 4 stored less offset 2 selects position 2, while 8 gives
    // 6, past the four rows, and falls back to 0. For side 2880, version 10.12 drops the 5760 row,
    // and under 14.0 a stored 0 selects position 1, so the largest size is not preselected.
    const Case cases[] = {
        {2880, "10.12", 0, from3840, 1, 0, false}, {2880, "14.0", 0, from5760, 0, 1, true},
        {1920, "14.0", 0, from3840, 1, 0, true},   {1440, "14.0", 4, from2880, 2, 2, true},
        {1440, "14.0", 8, from2880, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " under " + c.version + ", stored " +
                     std::to_string(c.stored));
        seams.version(c.version);
        PlayerWithClip source(c.side, c.side);
        source.player.setOutputSize(static_cast<uint32_t>(c.stored));
        auto d = open(source.player);
        EXPECT_FALSE(d->isUploadOnly());
        EXPECT_EQ(entries(d->cmb_OutputSize), c.entries);
        EXPECT_EQ(d->offset(), c.offset);
        EXPECT_EQ(d->cmb_OutputSize->currentIndex(), c.selected);
        EXPECT_EQ(!d->cmb_Format->isHidden(), c.codecList);
        EXPECT_EQ(d->cmb_Format->count(), c.codecList ? 4 : 0);
        // None of the cases starts on 5760 x 2880, the size that opens the codec list for a
        // choice.
        EXPECT_FALSE(d->cmb_Format->isEnabled());
        if (c.codecList) {
            EXPECT_EQ(d->cmb_Format->currentText(), kit::KitStrings::localized("STR_AVC_H264"));
        }
        EXPECT_TRUE(d->shell().btn_OK->isEnabled());
    }
}

TEST_F(StitchOutputDialogTest, TheLargestSizeWarnsAndOpensTheCodecList) {
    PlayerWithClip source(2880, 2880);
    auto d = open(source.player);
    choose(d->cmb_OutputSize, 0);
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_EQ(warnings.messages[0],
              kit::KitStrings::localized("STR_Playback_Limitation").toStdString());
    EXPECT_EQ(d->cmb_Format->currentIndex(), 0);
    EXPECT_TRUE(d->cmb_Format->isEnabled());
    choose(d->cmb_Format, 2);
    EXPECT_EQ(d->cmb_Format->currentText(),
              kit::KitStrings::localized("STR_HEVC_H265_Normal quality"));
    // A lookup that merely handed the key back would satisfy the comparison above, so this rules
    // it out.
    EXPECT_NE(d->cmb_Format->currentText(), "STR_HEVC_H265_Normal quality")
        << "the key has its text";
    // Leaving the largest size throws away the chosen codec 2, goes back to 3 and locks the list,
    // with no further warning.
    choose(d->cmb_OutputSize, 2);
    EXPECT_EQ(d->cmb_Format->currentIndex(), 3);
    EXPECT_FALSE(d->cmb_Format->isEnabled());
    EXPECT_EQ(warnings.messages.size(), 1u);

    // This source's list starts at 3840 x 1920, so position 0 neither warns nor opens the codec
    // list: the rule goes by the size, not the row.
    PlayerWithClip smaller(1920, 1920);
    auto e = open(smaller.player);
    for (int p : {0, 3, 1}) {
        choose(e->cmb_OutputSize, p);
        EXPECT_EQ(e->cmb_Format->currentIndex(), 3);
        EXPECT_FALSE(e->cmb_Format->isEnabled());
    }
    EXPECT_EQ(warnings.messages.size(), 1u);
}

TEST_F(StitchOutputDialogTest, OkWritesTheChosenRowCodecAndAudio) {
    PlayerWithClip source(1440, 1440);
    auto d = open(source.player);
    // The list starts at 2880 x 1440 with offset 2, so position 2 is stored as 4.
    choose(d->cmb_OutputSize, 2);
    QTimer::singleShot(0, [&] { click(d->shell().btn_OK); });
    EXPECT_EQ(d->runModal(), 1);
    EXPECT_EQ(source.player.getOutputSize(), 4u);
    EXPECT_EQ(source.player.getOutputCodec(), 3);
    EXPECT_EQ(source.player.getOutputFile(), d->outputURL());
    EXPECT_EQ(source.player.getOutputYoutube(), 0u) << "no account, no upload";
}

TEST_F(StitchOutputDialogTest, TheProposalSkipsTakenNamesAndStaysAfterCancel) {
    PlayerWithClip source(1440, 1440);
    for (const char* name : {"NewVideo.mp4", "NewVideo(1).mp4"}) {
        std::ofstream(source.dir.file(name)) << "taken";
    }
    auto d = open(source.player);
    EXPECT_EQ(d->outputURL(), source.dir.file("NewVideo(2).mp4"));
    EXPECT_EQ(source.player.getOutputFile(), d->outputURL());
    QTimer::singleShot(0, [&] { click(d->shell().btn_cancel); });
    EXPECT_EQ(d->runModal(), 0);
    EXPECT_EQ(source.player.getOutputFile(), source.dir.file("NewVideo(2).mp4"));
}

TEST_F(StitchOutputDialogTest, AudioCheckRemembersItsTrack) {
    PlayerWithClip source(1440, 1440);
    source.player.setOutputAudio(2);
    auto d = open(source.player);
    EXPECT_TRUE(checked(d->btn_OutputAudio));
    EXPECT_TRUE(checked(d->btn_OutputAudio2));
    EXPECT_FALSE(checked(d->btn_OutputAudio1));

    click(d->btn_OutputAudio);
    EXPECT_FALSE(checked(d->btn_OutputAudio));
    EXPECT_FALSE(d->btn_OutputAudio1->isEnabled());
    click(d->text_OutputAudio1);
    EXPECT_FALSE(checked(d->btn_OutputAudio1)) << "a track label does nothing with audio off";
    // Called without a modal run, dialogOk() still writes to the player and the dialog stays
    // usable, which lets the test press OK twice.
    d->dialogOk();
    EXPECT_EQ(source.player.getOutputAudio(), 0u);

    // The player holds 0 by now, so track 2 can only come back from what the dialog itself
    // remembered.
    click(d->btn_OutputAudio);
    EXPECT_TRUE(checked(d->btn_OutputAudio));
    EXPECT_TRUE(checked(d->btn_OutputAudio2));
    EXPECT_FALSE(checked(d->btn_OutputAudio1));
    click(d->text_OutputAudio1);
    EXPECT_TRUE(checked(d->btn_OutputAudio1));
    EXPECT_FALSE(checked(d->btn_OutputAudio2));
    d->dialogOk();
    EXPECT_EQ(source.player.getOutputAudio(), 1u);
}

TEST_F(StitchOutputDialogTest, AStitchedPanoramaGetsTheUploadOnlyForm) {
    outputtest::storeAccounts(1, {"vera"});
    PlayerWithClip source(512, 256);
    ASSERT_EQ(source.player.getUnfoldMode(0), media::MyAVPlayer::kStitchedPanoramaUnfold);
    // Values set only to be found unchanged after OK: this form offers no size, codec or audio, so
    // it must not write them.
    source.player.setOutputSize(3);
    source.player.setOutputCodec(2);
    source.player.setOutputAudio(1);
    auto d = open(source.player);
    EXPECT_TRUE(d->isUploadOnly());
    EXPECT_EQ(d->panel()->size(), QSize(416, 302));
    EXPECT_EQ(d->shell().text_Output->text(), kit::KitStrings::localized("IDS_STR_UPLOAD"));
    EXPECT_EQ(d->text_Filename->text(), "clip.mp4");
    EXPECT_TRUE(d->btn_default->isHidden());
    EXPECT_TRUE(d->cmb_OutputSize->isHidden());
    EXPECT_TRUE(d->btn_Path->isHidden());
    EXPECT_EQ(d->shell().btn_OK->geometry(), QRect(301, 257, 100, 28));
    ASSERT_TRUE(d->shell().btn_OK->isEnabled());
    EXPECT_TRUE(d->upload().edit_YoutubeTitle->isEnabled());
    click(d->upload().text_Share[1]);
    d->dialogOk();
    // The source itself is what gets uploaded, so it stands as the output file, which the save
    // panel of the ordinary form refuses.
    EXPECT_EQ(source.player.getOutputFile(), source.path);
    EXPECT_EQ(source.player.getOutputYoutube(), 1u);
    EXPECT_EQ(source.player.getOutputYoutubeType(), 1u);
    EXPECT_EQ(source.player.getOutputSNSNinckname(), "vera");
    EXPECT_EQ(source.player.getOutputSize(), 3u);
    EXPECT_EQ(source.player.getOutputCodec(), 2);
    EXPECT_EQ(source.player.getOutputAudio(), 1u);

    // A second dialog is opened once the accounts are gone. This form has no purpose without one,
    // so OK is off and the settings button shows.
    outputtest::clearAccounts();
    auto e = open(source.player);
    EXPECT_FALSE(e->shell().btn_OK->isEnabled()) << "nothing to upload with";
    EXPECT_FALSE(e->upload().btn_SNSSettings->isHidden());
}

TEST_F(StitchOutputDialogTest, AStoredPhotoTargetWritesTheVideoTargetForAMovie) {
    // Position 1, passed last, is the account expected to come up selected: ben rather than ann.
    outputtest::storeAccounts(1, {"ann", "ben"}, 1);
    PlayerWithClip source(1440, 1440);
    // 2 is the stored photo target. For a movie it still switches upload on, but OK writes 1, the
    // video target.
    source.player.setOutputYoutube(2);
    auto d = open(source.player);
    EXPECT_TRUE(checked(d->btn_YouTubeLED));
    EXPECT_FALSE(d->upload().cmb_NickNameYT->isHidden());
    EXPECT_EQ(d->upload().cmb_NickNameYT->currentText(), "ben");
    EXPECT_TRUE(d->upload().btn_Share[3]->isHidden());
    d->dialogOk();
    EXPECT_EQ(source.player.getOutputYoutube(), 1u);
    EXPECT_EQ(source.player.getOutputSNSNinckname(), "ben");

    click(d->btn_YouTubeLED);
    EXPECT_FALSE(checked(d->btn_YouTubeLED));
    EXPECT_FALSE(d->upload().edit_YoutubeTitle->isEnabled());
    d->dialogOk();
    EXPECT_EQ(source.player.getOutputYoutube(), 0u);
}

TEST_F(StitchOutputDialogTest, ResetSelectsTheFirstSizeAndTrackAAndWritesAtOnce) {
    PlayerWithClip source(1440, 1440);
    // Offset 2 for this source makes 4 position 2. Reset goes to position 0 and stores 2, and it
    // moves audio from track 2 to 1, without any OK.
    source.player.setOutputSize(4);
    source.player.setOutputAudio(2);
    auto d = open(source.player);
    d->upload().edit_YoutubeTitle->setText("trip");
    click(d->btn_default);
    EXPECT_EQ(d->cmb_OutputSize->currentIndex(), 0);
    EXPECT_EQ(source.player.getOutputSize(), 2u);
    EXPECT_EQ(source.player.getOutputAudio(), 1u);
    EXPECT_EQ(d->upload().edit_YoutubeTitle->text(), "");
    EXPECT_FALSE(d->panel()->isHidden()) << "Reset keeps the dialog open";
}

TEST_F(StitchOutputDialogTest, TheSavePanelRefusesTheSourceHoweverItIsNamed) {
    PlayerWithClip source(1440, 1440);
    const std::string link = source.dir.file("link.mp4");
    std::filesystem::create_symlink(source.path, link);
    const std::filesystem::path other = std::filesystem::path(source.dir.path()) / "out";
    // The folder has to exist, or the ".." path through it could not be followed to the clip on
    // disk.
    std::filesystem::create_directory(other);
    const std::string dotted = (other / ".." / "clip.mp4").string();
    const std::string chosen = (other / "result.mp4").string();
    auto d = open(source.player);
    // Three spellings of the source come first: its own path, a symbolic link and a path with
    // "..". Each costs one warning and a new request, so four requests and three warnings are
    // expected before result.mp4 is taken.
    outputtest::SavePanelScript panel({source.path, link, dotted, chosen});
    click(d->btn_Path);
    ASSERT_EQ(panel.requests.size(), 4u);
    EXPECT_EQ(panel.requests[0].filter, "Movies (*.mp4 *.MP4)");
    EXPECT_EQ(panel.requests[0].kind, kit::FileChooser::Kind::Save);
    const std::string overwrite = kit::KitStrings::localized("STR_overwrite_01").toStdString();
    EXPECT_EQ(warnings.messages, std::vector<std::string>(3, overwrite));
    EXPECT_EQ(d->outputURL(), chosen);
    EXPECT_EQ(d->text_Filename->text(), "result.mp4");
    // Accepting a file also moves the player's default folder to the one it is saved in.
    EXPECT_EQ(source.player.getDefaultURL(), platform::FileURL::fromPath(other.string()));
}

TEST_F(StitchOutputDialogTest, ASourceTooSmallForAnySizeKeepsOkOff) {
    // Side 320 gives a width of 640, below the 720 of the smallest row, so nothing is left to
    // list.
    PlayerWithClip source(320, 320);
    auto d = open(source.player);
    EXPECT_EQ(d->cmb_OutputSize->count(), 0);
    EXPECT_FALSE(d->shell().btn_OK->isEnabled());
    EXPECT_EQ(d->text_OutputSize->text(), kit::KitStrings::localized("STR_No_Output_Size"));
}

}  // namespace
}  // namespace output
