// One whole stitching job through the real page, as a person does it: two clips chosen in the
// source-file dialog, audio alignment, a frame picked in the sync strip, a roll in the
// calibration dialog, an export to 1920 x 960, then Save As and reopening the project. The
// clips show their frame index in the middle of each lens, where the stitch keeps it, so the
// output tells which frame of each clip went into each of its frames.

#include <cmath>
#include <optional>
#include <vector>

#include "FrameStripInput.h"
#include "StitchWindowSupport.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/media/VideoFrameReader.h"
#include "renderer/ocvr.h"
#include "viewer/StitchView.h"
#include "workspace/CalibDialog.h"
#include "workspace/MyFrameGridView.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchSourceWindow.h"
#include "workspace/StitchSyncWindow.h"

namespace {

constexpr int kOutWidth = 1920;
constexpr int kOutHeight = 960;
// Calibration dialog rows: lens A's clockwise roll (0.1 degree a click) and OK.
constexpr int kRowRollCw1 = 6;
constexpr int kRowOK = 34;
// Where the centred index blocks of a 960-pixel lens land in a 1920 x 960 stitch: lens A's
// around the picture's middle, lens B's around its left and right edge; about 50 x 48 pixels
// a block (measured on the export).
constexpr double kBlockPitchX = 50.5;
constexpr double kBlockPitchY = 48.0;
constexpr int kLensCentreX[2] = {kOutWidth / 2, 0};

uint8_t grey(const platform::PixelBuffer::ScopedLock& lock, int x, int y) {
    const int wrapped = ((x % kOutWidth) + kOutWidth) % kOutWidth;
    return lock.row(y)[4 * wrapped + 1];
}

// The 16-bit index of a lens in a stitched frame; nothing when a block is neither clearly
// black nor clearly white.
std::optional<int> stitchedIndex(const platform::PixelBufferRef& frame, int lens) {
    platform::PixelBuffer::ScopedLock lock(frame);
    int index = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const int cx = kLensCentreX[lens] + static_cast<int>((bit % 8 - 3.5) * kBlockPitchX);
        const int cy = kOutHeight / 2 + static_cast<int>((bit / 8 - 0.5) * kBlockPitchY);
        int sum = 0;
        int n = 0;
        for (int y = cy - 5; y <= cy + 5; ++y) {
            for (int x = cx - 5; x <= cx + 5; ++x) {
                sum += grey(lock, x, y);
                ++n;
            }
        }
        const int mean = sum / n;
        if (mean > 80 && mean < 176) {
            return std::nullopt;
        }
        index |= mean >= 176 ? 1 << bit : 0;
    }
    return index;
}

class StitchWindowJobTest : public stitchtest::StitchExportFixture {
protected:
    // A 3 s lens clip of 960 x 960 whose sound has a loud burst at `burstAt`.
    QString burstClip(const std::string& name, double burstAt) {
        fixtures::ClipRecipe recipe;
        recipe.width = 960;
        recipe.height = 960;
        recipe.frames = 90;
        recipe.audio = true;
        recipe.burstAt = burstAt;
        recipe.picture = fixtures::Picture::CentredIndex;
        EXPECT_TRUE(fixtures::writeCameraMovie(dir.file(name), recipe).ok());
        return file(name);
    }

    static void clickButton(QWidget* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        kittest::click(button, QPointF(button->rect().center()));
    }
};

TEST_F(StitchWindowJobTest, AlignPickCalibrateExportSaveAndReopen) {
    openClips(burstClip("front.mp4", 1.0), burstClip("back.mp4", 1.5));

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
    EXPECT_TRUE(answers.warnings.empty());
    if (const std::string probe = probeVideo(); !probe.empty()) {
        EXPECT_EQ(probe.rfind("h264,1920,960,10", 0), 0u) << probe;
    }
    EXPECT_NE(stitchtest::readBytes(out).find("GSpherical"), std::string::npos);

    // Every frame of the trim range once, in order, each lens at its own offset.
    platform::media::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(out.toStdString()).ok());
    const int64_t first = player->getStartFrame(0) + 6;  // 0.2 s at 30 fps
    std::vector<int> front;
    std::vector<int> back;
    while (auto frame = reader.nextFrame()) {
        ASSERT_EQ(frame->buffer->width(), kOutWidth);
        front.push_back(stitchedIndex(frame->buffer, 0).value_or(-1));
        back.push_back(stitchedIndex(frame->buffer, 1).value_or(-1));
    }
    ASSERT_EQ(front.size(), 10u);
    std::vector<int> expectFront;
    std::vector<int> expectBack;
    for (int k = 0; k < 10; ++k) {
        expectFront.push_back(static_cast<int>(first) + k);
        expectBack.push_back(static_cast<int>(first + offset) + k);
    }
    EXPECT_EQ(front, expectFront);
    EXPECT_EQ(back, expectBack) << "lens B runs " << offset << " frames ahead";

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
