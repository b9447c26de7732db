// The Stitch page's export through the real output dialogs, the player's export thread and the
// preview's 360 view: a whole movie export, a cancel in the progress panel, the rule that only
// this page's own confirmed export counts, and a still pair.

#include <QComboBox>

#include "../platform/media/MediaTestSupport.h"
#include "StitchWindowSupport.h"
#include "kit/FileChooser.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "media/MyAVPlayerNotifications.h"

namespace {

using platform::media::testing::haveTool;
using platform::media::testing::toolOutput;

class StitchWindowExportTest : public stitchtest::StitchWindowFixture {
protected:
    void SetUp() override {
        StitchWindowFixture::SetUp();
        kit::FileChooser::setScriptForTesting(
            [this](const kit::FileChooser::Request&) { return QStringList{out}; });
    }
    void TearDown() override {
        kit::FileChooser::setScriptForTesting({});
        StitchWindowFixture::TearDown();
    }
    void openLargeClips(double seconds) {
        const QString a = QString::fromStdString(
            playertest::cameraMovie(dir, "la.mp4", 1440, 1440, seconds, true));
        const QString b = QString::fromStdString(
            playertest::cameraMovie(dir, "lb.mp4", 1440, 1440, seconds, true));
        openClips(a, b);
    }
    // The movie dialog answered with 1920 x 960 into `out`; `after` runs once OK was pressed.
    void answerMovieDialog(std::function<void()> after = {}) {
        answers.outputDialogs.push_back([this, after](kit::MyCustomPanel* p) {
            auto* sizes = p->findChild<QComboBox*>("cmb_OutputSize");
            ASSERT_NE(sizes, nullptr);
            const int row = sizes->findText("1920 x  960");
            ASSERT_GE(row, 0);
            sizes->setCurrentIndex(row);
            emit sizes->activated(row);
            p->findChild<kit::MyButton*>("btn_Path")->click();
            p->findChild<kit::MyButton*>("btn_OK")->click();
            if (after) {
                after();
            }
        });
    }
    // Presses the progress panel's main button.
    void pressPanel() {
        ASSERT_NE(page->progressPanel(), nullptr);
        page->progressPanel()->btn_cancel->click();
    }

    QString out = file("out.mp4");
};

TEST_F(StitchWindowExportTest, AnExportWithNoInputWarns) {
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    EXPECT_TRUE(answers.warned(kit::KitStrings::localized("STR_Error")));
    EXPECT_TRUE(answers.outputDialogsSeen.empty());
}

TEST_F(StitchWindowExportTest, AWholeExportWritesEveryFrameOfTheTrimRangeOnce) {
    openLargeClips(1.0);
    player->setTrimingStart(0.2);
    player->setTrimingEnd(0.5);
    answerMovieDialog();
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    ASSERT_EQ(answers.outputDialogsSeen, std::vector<QString>{"StitchOutputDialog"});
    ASSERT_NE(page->progressPanel(), nullptr);
    EXPECT_EQ(page->progressPanel()->type(), workspace::StitchWindow::kPanelExport);
    ASSERT_TRUE(kittest::waitUntil(
        [&] {
            return page->exportOutcome().state() == workspace::StitchExportOutcome::State::Stopped;
        },
        240000));
    player->waitForRec();
    kittest::pump();
    pressPanel();
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
    EXPECT_FALSE(page->syncHolder()->isHidden());
    EXPECT_TRUE(answers.warnings.empty());

    if (haveTool("ffprobe")) {
        const std::string probe = toolOutput(
            "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
            "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
            out.toStdString() + "'");
        EXPECT_EQ(probe.rfind("h264,1920,960,10", 0), 0u) << probe;
    }
    EXPECT_NE(stitchtest::readBytes(out).find("GSpherical"), std::string::npos);
}

TEST_F(StitchWindowExportTest, ACancelInThePanelLeavesTheOlderFileAndUploadsNothing) {
    openLargeClips(2.0);
    player->setTrimingStart(0.0);
    player->setTrimingEnd(2.0);
    {
        std::ofstream older(out.toStdString(), std::ios::binary);
        older << "an older file";
    }
    answerMovieDialog([this] { player->setOutputYoutube(1); });
    std::atomic<int> progress{0};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerRecProgress, player.get(),
        [&](const platform::Notification&) { ++progress; });
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    ASSERT_TRUE(kittest::waitUntil([&] { return progress > 0; }, 120000));
    pressPanel();  // Stop
    ASSERT_TRUE(kittest::waitUntil(
        [&] {
            return page->exportOutcome().state() ==
                   workspace::StitchExportOutcome::State::Cancelled;
        },
        120000));
    player->waitForRec();
    kittest::pump();
    EXPECT_EQ(player->getOutputYoutube(), 1u);
    pressPanel();  // the finished panel's confirmation
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
    kittest::pump();
    EXPECT_EQ(page->progressPanel(), nullptr) << "no upload panel after a cancel";
    EXPECT_EQ(stitchtest::readBytes(out), "an older file");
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
    page = nullptr;
    EXPECT_FALSE(player->getRec());
    EXPECT_FALSE(QFileInfo::exists(out)) << "a stopped export leaves no file";
}

TEST_F(StitchWindowExportTest, AnotherPagesConfirmationChangesNothing) {
    openClips();
    player->setOutputYoutube(1);
    kit::MaskController foreign(page);
    platform::NotificationCenter::defaultCenter().post(media::MSG_MyAVPlayerRecFinished, &foreign);
    kittest::pump();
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
    out = file("still.jpg");
    answers.outputDialogs.push_back([](kit::MyCustomPanel* p) {
        // The smallest size: the largest stills do not fit the view's output buffers.
        auto* sizes = p->findChild<QComboBox*>();
        ASSERT_NE(sizes, nullptr);
        sizes->setCurrentIndex(sizes->count() - 1);
        emit sizes->activated(sizes->count() - 1);
        p->findChild<kit::MyButton*>("btn_Path")->click();
        p->findChild<kit::MyButton*>("btn_OK")->click();
    });
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    ASSERT_EQ(answers.outputDialogsSeen, std::vector<QString>{"SimpleOutputDialog"});
    EXPECT_EQ(player->getOutputAspect(), 21);
    EXPECT_EQ(player->getOutputYoutube(), 0u);
    EXPECT_EQ(page->exportOutcome().state(), workspace::StitchExportOutcome::State::Stopped)
        << page->exportOutcome().failureCode() << " " << player->getStatus(0) << " "
        << player->getStatus(1) << " " << player->getStillOutputSize();
    ASSERT_TRUE(QFileInfo::exists(out));
    if (haveTool("exiftool")) {
        const std::string tags =
            toolOutput("exiftool -s -s -s -ProjectionType '" + out.toStdString() + "'");
        EXPECT_EQ(tags.rfind("equirectangular", 0), 0u) << tags;
    }
    pressPanel();
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }));
}

}  // namespace
