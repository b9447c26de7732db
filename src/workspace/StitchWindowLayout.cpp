#include "workspace/StitchWindowLayout.h"

#include <algorithm>

namespace workspace {

// clang-format off
const kit::MyLayoutItem tableDataStitch[4] = {
    {"BG_CMN_Stitch_4000x4000.png", 0, 0, 800, 540, 0, 0, 0, 0},
    {"BT_CMN_162x36.png", 283, 177, 162, 36, 0, 0, 0, 0},
    {"BT_CMN_162x36.png", 283, 177, 162, 36, 0, 0, 0, 0},
    {"PT_MENU_Layer1.png", 15, 2, 50, 26, 0, 0, 0, 0},
};
// clang-format on

namespace {

constexpr double kMinDivider = 200.0;
constexpr double kMenuBand = 30.0;  // the band above the split view that holds the File button

}  // namespace

StitchEmptyPageFrames stitchEmptyPageFrames(const QSizeF& page) {
    const double W = page.width();
    const double H = page.height();
    const kit::MyLayoutItem& open = tableDataStitch[1];
    const kit::MyLayoutItem& project = tableDataStitch[2];
    const kit::MyLayoutItem& menu = tableDataStitch[3];
    StitchEmptyPageFrames f;
    f.openFile = QRectF(W / 2 - open.width - 5, (H - open.height) / 2, open.width, open.height);
    f.openProject = QRectF(W / 2 + 5, (H - project.height) / 2, project.width, project.height);
    f.menu = QRectF(menu.x, menu.y, menu.width, menu.height);
    return f;
}

StitchDivider stitchDivider(double proposed, bool panorama, bool fullPlayer, double maxSplit) {
    if (panorama || fullPlayer) {
        return {0.0, true};
    }
    // The pane's limit wins over the least width: a pane wider than its limit shows the
    // thumbnails cut, and a position the rule changes must stay put when proposed again.
    return {std::min(std::max(proposed, kMinDivider), maxSplit), false};
}

StitchWorkspaceFrames stitchWorkspaceFrames(const QRectF& page, double divider, double syncHeight,
                                            bool syncVisible, bool fullPlayer, double splitWidth,
                                            double dividerThickness) {
    const double usable =
        page.height() - (syncVisible ? syncHeight : 0.0) - (fullPlayer ? 0.0 : kMenuBand);
    StitchWorkspaceFrames f;
    f.sync = QRectF(0, page.height() - syncHeight, page.width(), syncHeight);
    f.split = QRectF(0, fullPlayer ? 0.0 : kMenuBand, splitWidth, usable);
    f.source = QRectF(0, 0, divider, usable);
    f.preview = QRectF(0, 0, page.width() - divider - dividerThickness, usable);
    return f;
}

}  // namespace workspace
