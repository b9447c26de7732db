// One whole stitching job through the real page, as a person does it: two clips chosen in the
// source-file dialog, audio alignment, a frame picked in the sync strip, a roll in the
// calibration dialog, an export to 1920 x 960, then Save As and reopening the project. The
// clips show their frame index in the middle of each lens, where the stitch keeps it, so the
// output tells which frame of each clip went into each of its frames.

#include <cmath>
#include <utility>
#include <vector>

#include "FrameStripInput.h"
#include "StitchWindowSupport.h"
#include "StitchedIndex.h"
#include "media/MyAVPlayerNotifications.h"
#include "renderer/ocvr.h"
#include "viewer/StitchView.h"
#include "workspace/CalibDialog.h"
#include "workspace/MyFrameGridView.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchSourceWindow.h"
#include "workspace/StitchSyncWindow.h"

namespace {

// Calibration dialog rows: lens A's clockwise roll (0.1 degree a click) and OK.
constexpr int kRowRollCw1 = 6;
constexpr int kRowOK = 34;

class StitchWindowJobTest : public stitchtest::StitchExportFixture {
protected:
    static void clickButton(QWidget* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        kittest::click(button, QPointF(button->rect().center()));
    }
};

TEST_F(StitchWindowJobTest, AlignPickCalibrateExportSaveAndReopen) {
    openClips(indexLensClip("front.mp4", 1.0), indexLensClip("back.mp4", 1.5));

    // Audio alignment: the busy panel stays until the search answers.
    std::atomic<int> searches{0};
    auto searchToken = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerSearch, nullptr, [&](const platform::Notification&) { ++searches; });
    clickButton(page->sourcePane()->audioButton());
    ASSERT_NE(page->progressPanel(), nullptr);
    ASSERT_TRUE(kittest::waitUntil([&] { return searches > 0; }, 60000));
    ASSERT_TRUE(kittest::waitUntil([&] { return page->progressPanel() == nullptr; }, 5000));
    const int64_t aligned = player->getStartFrame(1) - player->getStartFrame(0);
    EXPECT_EQ(aligned, 15) << "the bursts are 0.5 s apart";

    // A pick two frames past the alignment in clip 2's strip, with the lock opened first.
    workspace::StitchSyncWindow* sync = page->syncPane();
    ASSERT_FALSE(page->syncHolder()->isHidden());
    workspace::MyFrameGridView* strip = sync->view_frame2->gridView();
    ASSERT_TRUE(
        kittest::waitUntil([&] { return !strip->cells().empty() && !strip->isUpdating(); }, 20000));
    const int64_t picked = player->getStartFrame(1) + 2;
    workspace::MyFrameCell* cell = nullptr;
    for (workspace::MyFrameCell* c : strip->cells()) {
        cell = c->frameNo() == picked ? c : cell;
    }
    ASSERT_NE(cell, nullptr) << "frame " << picked << " is in the strip";
    clickButton(sync->btn_lock);
    ASSERT_FALSE(sync->isLocked());
    striptest::click(cell);
    ASSERT_EQ(player->getStartFrame(1), picked);
    const int64_t offset = picked - player->getStartFrame(0);

    // Lens A rolled by 3 degrees in the calibration dialog, then OK.
    clickButton(page->previewPane()->controls.btn_calib);
    workspace::CalibDialog* calib = page->calibDialog();
    ASSERT_NE(calib, nullptr);
    for (int i = 0; i < 30; ++i) {
        clickButton(calib->button(kRowRollCw1));
    }
    const double roll = calib->parameter(0).roll;
    ASSERT_NEAR(std::abs(roll), 3.0, 1e-4);
    clickButton(calib->button(kRowOK));
    EXPECT_NEAR(player->getRoll(0), roll, 1e-3);
    float rendered = 0;
    ASSERT_EQ(ocvr_get_roll(page->previewPane()->view_stitch->renderer(), &rendered, 0), 1);
    EXPECT_NEAR(rendered, roll, 1e-4) << "the export's renderer has the roll";

    // The export of 0.2 s to 0.5 s at 1920 x 960 through the output dialog.
    player->setTrimingStart(0.2);
    player->setTrimingEnd(0.5);
    answerMovieDialog();
    clickButton(page->previewPane()->controls.btn_output);
    ASSERT_EQ(answers.outputDialogsSeen, std::vector<QString>{"StitchOutputDialog"});
    finishExport();
    EXPECT_TRUE(answers.warnings.empty()) << answers.warningText();
    if (const std::string probe = probeVideo(); !probe.empty()) {
        EXPECT_EQ(probe.rfind("h264,1920,960,10", 0), 0u) << probe;
    }
    EXPECT_NE(stitchtest::readBytes(out).find("GSpherical"), std::string::npos);

    // Every frame of the trim range once, in order, each lens at its own offset.
    const int first = static_cast<int>(player->getStartFrame(0)) + 6;  // 0.2 s at 30 fps
    std::vector<std::pair<int, int>> expected;
    for (int k = 0; k < 10; ++k) {
        expected.emplace_back(first + k, first + static_cast<int>(offset) + k);
    }
    EXPECT_EQ(stitchtest::stitchedIndices(out.toStdString()), expected)
        << "lens B runs " << offset << " frames ahead";

    // Saved and reopened, the project holds the pick and the roll.
    const QString project = file("job.QXVR");
    ASSERT_TRUE(saveAs(project));
    ASSERT_TRUE(page->onBtnExit(nullptr));
    reopen(project);
    EXPECT_EQ(player->getStartFrame(1) - player->getStartFrame(0), offset);
    EXPECT_NEAR(player->getRoll(0), roll, 1e-3);
    EXPECT_DOUBLE_EQ(player->getTrimingStart(), 0.2);
    EXPECT_DOUBLE_EQ(player->getTrimingEnd(), 0.5);
}

}  // namespace
