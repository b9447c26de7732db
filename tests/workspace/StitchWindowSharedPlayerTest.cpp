// The Stitch page beside the real viewer page on one player, as the shell has them: the viewer
// page takes the player's export delegate and frame view when it is given the player, and the
// Stitch tab gives the player to the Stitch page again, which takes them back, so its export is
// the stitch of both lenses.

#include <QWidget>

#include <utility>
#include <vector>

#include "StitchWindowSupport.h"
#include "StitchedIndex.h"
#include "viewer/StitchView_PlayerWrapper.h"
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

    QWidget window;
    viewer::ViewerWindow* viewerPage = nullptr;
};

TEST_F(StitchWindowSharedPlayerTest, TheStitchTabTakesThePlayerBackFromTheViewerPage) {
    ASSERT_TRUE(previewHasThePlayer());
    window.resize(800, 600);
    viewerPage = viewer::ViewerWindow::create(QRect(0, 0, 800, 600), &window);
    viewerPage->view();
    viewerPage->setPlayer(player);  // the shell, after making the pages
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

}  // namespace
