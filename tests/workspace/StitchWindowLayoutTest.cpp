// The Stitch page's geometry: the empty page's two centred buttons, the divider rule and the
// frames of the split view, its panes and the sync pane, with and without the sync pane and in
// the full-player layout.

#include "workspace/StitchWindowLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(StitchWindowLayout, TheDividerHoldsBetween200AndTheSourcePanesLimit) {
    const struct {
        const char* name;
        double proposed;
        bool panorama, fullPlayer;
        double maxSplit;
        double position;
        bool hidden;
    } cases[] = {
        {"dragged to 150", 150, false, false, 260, 200, false},
        {"inside", 230, false, false, 260, 230, false},
        {"beyond the limit", 400, false, false, 260, 260, false},
        {"at the limit", 260, false, false, 260, 260, false},
        // A short pane's limit is below 200: it wins, and its own width is kept.
        {"short pane, at 200", 200, false, false, 163, 163, false},
        {"short pane, its width again", 163, false, false, 163, 163, false},
        {"short pane, dragged to 150", 150, false, false, 163, 163, false},
        {"stitched panorama", 230, true, false, 260, 0, true},
        {"full player", 230, false, true, 260, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const workspace::StitchDivider d =
            workspace::stitchDivider(c.proposed, c.panorama, c.fullPlayer, c.maxSplit);
        EXPECT_EQ(d.position, c.position);
        EXPECT_EQ(d.hidden, c.hidden);
    }
}

TEST(StitchWindowLayout, PaneFramesWithAndWithoutTheSyncPane) {
    const QRectF page(0, 0, 1200, 800);
    const struct {
        const char* name;
        bool syncVisible, fullPlayer;
        double divider;
        QRectF split, source, preview;
    } cases[] = {
        {"with the sync pane", true, false, 200, QRectF(0, 30, 1200, 636), QRectF(0, 0, 200, 636),
         QRectF(0, 0, 999, 636)},
        {"without it", false, false, 250, QRectF(0, 30, 1200, 770), QRectF(0, 0, 250, 770),
         QRectF(0, 0, 949, 770)},
        {"full player", false, true, 0, QRectF(0, 0, 1200, 800), QRectF(0, 0, 0, 800),
         QRectF(0, 0, 1199, 800)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = workspace::stitchWorkspaceFrames(page, c.divider, 134, c.syncVisible,
                                                        c.fullPlayer, 1200, 1);
        EXPECT_EQ(f.sync, QRectF(0, 666, 1200, 134));
        EXPECT_EQ(f.split, c.split);
        EXPECT_EQ(f.source, c.source);
        EXPECT_EQ(f.preview, c.preview);
    }
}

TEST(StitchWindowLayout, TheEmptyPagesButtonsSitSideBySideCentred) {
    const auto f = workspace::stitchEmptyPageFrames(QSizeF(800, 540));
    EXPECT_EQ(f.openFile, QRectF(233, 252, 162, 36));
    EXPECT_EQ(f.openProject, QRectF(405, 252, 162, 36));
    EXPECT_EQ(f.menu, QRectF(15, 2, 50, 26));
}

}  // namespace
