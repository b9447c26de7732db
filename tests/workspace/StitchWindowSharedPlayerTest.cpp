// The Stitch page beside the real viewer page on one player, as the shell has them: the viewer
// page takes the player's export delegate and frame view when it is given the player, and the
// Stitch tab gives the player to the Stitch page again, which takes them back, so its export is
// the stitch of both lenses. A viewer export stopped in the viewer's own panel, with an upload
// target set, changes nothing on the Stitch page.

#include <QWidget>

#include <atomic>
#include <fstream>
#include <utility>
#include <vector>

#include "StitchWindowSupport.h"
#include "StitchedIndex.h"
#include "media/MyAVPlayerNotifications.h"
#include "viewer/StitchView.h"
#include "viewer/StitchView_PlayerWrapper.h"
#include "viewer/ViewerRecController.h"
#include "viewer/ViewerWindow.h"
#include "workspace/StitchPreviewExport.h"
#include "workspace/StitchPreviewWindow.h"

namespace {

class StitchWindowSharedPlayerTest : public stitchtest::StitchExportFixture {
protected:
    void TearDown() override {
        delete viewerPage;  // before the player's threads go
        viewerPage = nullptr;
        StitchExportFixture::TearDown();
    }

    bool previewHasThePlayer() const {
        const auto& wrapper = viewer::StitchView_PlayerWrapper::sharedStitchView_PlayerWrapper();
        const media::MyAVPlayerDelegate* preview = page->previewPane()->exportDelegate().get();
        return player->delegate().get() == preview &&
               wrapper.view() == page->previewPane()->view_stitch;
    }

    // The viewer page as the shell makes it, given the shared player after the Stitch page.
    void makeViewerPage() {
        window.resize(800, 600);
        viewerPage = viewer::ViewerWindow::create(QRect(0, 0, 800, 600), &window);
        viewerPage->view();
        viewerPage->setPlayer(player);
    }

    QWidget window;
    viewer::ViewerWindow* viewerPage = nullptr;
};

TEST_F(StitchWindowSharedPlayerTest, TheStitchTabTakesThePlayerBackFromTheViewerPage) {
    ASSERT_TRUE(previewHasThePlayer());
    makeViewerPage();
    ASSERT_FALSE(previewHasThePlayer());

    page->setPlayer(player);  // the Stitch tab
    EXPECT_TRUE(previewHasThePlayer());

    openClips(indexLensClip("front.mp4", 1.0), indexLensClip("back.mp4", 1.5));
    ASSERT_TRUE(player->setStartFrame(1, 4));
    player->setTrimingStart(0.2);
    player->setTrimingEnd(0.5);
    answerMovieDialog();
    page->StitchPreviewWindowOnBtnOutput(nullptr, nullptr);
    finishExport();
    std::vector<std::pair<int, int>> expected;
    for (int k = 0; k < 10; ++k) {
        expected.emplace_back(6 + k, 10 + k);
    }
    EXPECT_EQ(stitchtest::stitchedIndices(out.toStdString()), expected)
        << "the stitch of both lenses, lens B four frames ahead";
}

TEST_F(StitchWindowSharedPlayerTest, AViewerExportCancelledInItsPanelChangesNothingHere) {
    makeViewerPage();
    const std::string movie = playertest::cameraMovie(dir, "single.mp4", 1440, 1440, 2.0, true);
    ASSERT_TRUE(player->openFileIndex(movie, 0));
    ASSERT_EQ(viewerPage->getID(), QString(viewer::ViewerWindow::kID));
    viewerPage->notifyOpenFile();
    ASSERT_TRUE(kittest::waitUntil([&] { return viewerPage->view_output->has_image(); }, 10000));
    player->setTrimingStart(0.0);
    player->setTrimingEnd(player->getDuration(0));
    {
        std::ofstream older(out.toStdString(), std::ios::binary);
        older << "an older file";
    }
    // The viewer's export with an upload target, stopped in the viewer's own panel.
    answers.outputDialogs.push_back([this](kit::MyCustomPanel* p) {
        p->findChild<kit::MyButton*>("btn_Path")->click();
        p->findChild<kit::MyButton*>("btn_OK")->click();
        player->setOutputYoutube(1);
    });
    std::atomic<int> progress{0};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerRecProgress, player.get(),
        [&](const platform::Notification&) { ++progress; });
    viewerPage->overlay()->startExportSample(12, false);
    ASSERT_EQ(answers.outputDialogsSeen, std::vector<QString>{"SimpleOutputDialog"});
    ASSERT_TRUE(kittest::waitUntil([&] { return progress > 0; }, 120000));
    kit::MaskController* viewerPanel = viewerPage->overlay()->recController().maskdlg();
    ASSERT_NE(viewerPanel, nullptr);
    viewerPanel->onBtnCancel();  // Stop: "MyAVPlayerRecCancel" from the viewer's panel
    player->waitForRec();
    ASSERT_TRUE(kittest::waitUntil([&] { return !viewerPanel->isCancellable(); }, 10000));
    viewerPanel->onBtnCancel();  // its confirmation: "MyAVPlayerRecFinished"
    for (int i = 0; i < 5; ++i) {
        kittest::pump();
    }
    EXPECT_EQ(page->progressPanel(), nullptr) << "no upload panel on this page";
    EXPECT_FALSE(page->isUploading());
    EXPECT_EQ(page->exportOutcome().state(), workspace::StitchExportOutcome::State::Idle);
    EXPECT_EQ(stitchtest::readBytes(out), "an older file");
}

}  // namespace
