// The sync pane without a player: its layout at two widths, the lock button and the initial
// texts.

#include "workspace/StitchSyncWindow.h"

#include <memory>

#include <gtest/gtest.h>

#include "../kit/KitTestSupport.h"

namespace {

using workspace::StitchSyncWindow;

TEST(StitchSyncWindow, WidthsGiveColumnsStripsAndSliders) {
    const struct {
        int width;
        uint64_t columns;
        int strip;
        int slider;
    } cases[] = {{800, 18, 540, 540}, {1000, 24, 720, 740}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::unique_ptr<StitchSyncWindow> pane(StitchSyncWindow::create(nullptr));
        pane->resize(c.width, 134);
        pane->changeLayout();
        for (auto* strip : {pane->view_frame1.data(), pane->view_frame2.data()}) {
            EXPECT_EQ(strip->gridView()->numberOfColumns(), c.columns);
            EXPECT_EQ(strip->width(), c.strip);
            EXPECT_EQ(strip->x(), 238);
        }
        EXPECT_EQ(pane->sld_frame1->width(), c.slider);
        EXPECT_EQ(pane->sld_frame2->width(), c.slider);
        EXPECT_EQ(pane->sld_frame1->minimum(), static_cast<int>(c.columns / 2));
    }
}

TEST(StitchSyncWindow, LoadsLockedAndTheLockButtonToggles) {
    std::unique_ptr<StitchSyncWindow> pane(StitchSyncWindow::create(nullptr));
    EXPECT_TRUE(pane->isLocked());
    EXPECT_TRUE(pane->view_frame1->gridView()->lock());
    EXPECT_EQ(pane->text_time1->text().toStdString(), "00:00:00.000");
    EXPECT_EQ(pane->text_frame2->text().toStdString(), "0 frames");
    pane->onBtnLock();
    EXPECT_FALSE(pane->isLocked());
    EXPECT_FALSE(pane->view_frame1->gridView()->lock());
    EXPECT_FALSE(pane->view_frame2->gridView()->lock());
    pane->onBtnLock();
    EXPECT_TRUE(pane->isLocked());
    EXPECT_TRUE(pane->view_frame2->gridView()->lock());
    // without a player, openings and updates change nothing
    pane->updateOpen(0);
    pane->updateInfo();
    EXPECT_EQ(pane->text_time1->text().toStdString(), "00:00:00.000");
    EXPECT_TRUE(pane->view_frame1->gridView()->cells().empty());
}

}  // namespace
