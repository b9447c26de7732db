/*
 * Holds the overlay's fixed control rectangles and works out where the controls go for a given
 * overlay size. Rows are looked up by index through item(); frames() takes most sizes, and a few
 * whole rectangles, from those rows and derives the positions from the width, the height and the
 * enlarged flag. Nothing is kept between calls, so equal arguments give equal frames.
 */
#include "viewer/ViewerOSDLayout.h"

#include <algorithm>

namespace viewer {

// Rows are found by position alone, so their order must match ViewerOSDItem and their count
// kTableRows: inserting a row shifts every later control unless the enum moves with it.
const kit::MyLayoutItem tableDataViewerOSD[40] = {
    {"", 0, 0, 790, 477, 0, 0, 0, 0},
    {"", 136, 5, 624, 20, 0, 0, 0, 0},
    {"ScreenEnlarge.png", 765, 5, 20, 20, 0, 0, 0, 0},
    {"ScreenNormal.png", 765, 5, 20, 20, 0, 0, 0, 0},
    {"", 20, 20, 100, 100, 0, 0, 0, 0},
    {"BT_CMN_FilePrevBig.png", 0, 223, 36, 50, 0, 0, 0, 0},
    {"BT_CMN_FileNextBig.png", 758, 223, 36, 50, 0, 0, 0, 0},
    {"", 5, 397, 90, 20, 0, 0, 0, 0},
    {"", 103, 387, 584, 40, 0, 0, 0, 0},
    {"", 695, 397, 90, 20, 0, 0, 0, 0},
    {"BG_PLAY_Panel.png", 173, 430, 478, 42, 0, 0, 0, 0},
    {"BT_PLAY_Play.png", 15, 8, 39, 26, 0, 0, 0, 0},
    {"BT_PLAY_Pause.png", 15, 8, 39, 26, 0, 0, 0, 0},
    {"BT_PLAY_RW.png", 62, 8, 39, 26, 0, 0, 0, 0},
    {"BT_PLAY_Begin.png", 109, 8, 39, 26, 0, 0, 0, 0},
    {"BT_PLAY_End.png", 156, 8, 39, 26, 0, 0, 0, 0},
    {"BT_PLAY_FF.png", 203, 8, 39, 26, 0, 0, 0, 0},
    {"BT_PLAY_Trim.png", 276, 8, 39, 26, 0, 0, 0, 0},
    {"BT_PLAY_SnapShot.png", 325, 8, 39, 26, 0, 0, 0, 0},
    {"BT_PLAY_StartRec.png", 374, 8, 89, 26, 0, 0, 0, 0},
    {"BT_PLAY_StopRec.png", 1374, 8, 89, 26, 0, 0, 0, 0},
    {"BT_CMN_Back.png", 20, 10, 38, 38, 0, 0, 0, 0},
    {"BT_SGUM_MagicFlat.png", 80, 10, 38, 38, 0, 0, 0, 0},
    {"BT_SGVD_Forward.png", 140, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CBOX_Calibration.png", 200, 15, 38, 29, 0, 0, 0, 0},
    {"BT_EFFECT_Normal.png", 320, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_66x24.png", 380, 17, 66, 24, 0, 0, 0, 0},
    {"BT_CMN_66x24.png", 466, 17, 66, 24, 0, 0, 0, 0},
    {"BT_CAPMD_LensCalib.png", 260, 8, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_Delete.png", 629, 30, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_84x26.png", 680, 36, 84, 26, 0, 0, 0, 0},
    {"PT_CMN_Toast.png", 335, 300, 120, 36, 0, 0, 0, 0},
    {"", 0, 0, 120, 18, 0, 0, 0, 0},
    {"", 0, 16, 120, 20, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox2.png", 19, 5, 20, 20, 0, 0, 0, 0},
    {"", 45, 7, 200, 20, 0, 0, 0, 0},
    {"BG_PLAY_Panel_Small.png", 173, 420, 90, 52, 0, 0, 0, 0},
    {"BT_PLAY_SnapShot_Unfold.png", 15, 8, 59, 36, 0, 0, 0, 0},
    {"PT_CMN_Separator.png", 610, 34, 3, 30, 0, 0, 0, 0},
    {"PT_OT_Target_Green.png", 200, 200, 64, 64, 0, 0, 0, 0},
};

QRectF ViewerOSDLayout::item(int row) {
    // A row outside 0 to 39 gives an empty rectangle instead of a read past the table.
    if (row < 0 || row >= kTableRows) {
        return {};
    }
    const kit::MyLayoutItem& r = tableDataViewerOSD[row];
    return QRectF(r.x, r.y, r.width, r.height);
}

// For a height of 600, bottom is 123, so the slider's base y of 387 becomes 510.
ViewerOSDFrames ViewerOSDLayout::frames(double w, double h, bool enlarged) {
    // Bottom-anchored rows keep their distance to the bottom of the 477-high base.
    const double bottom = h - kBaseHeight;
    auto at = [](int row, double x, double y) {
        QRectF r = item(row);
        r.moveTo(x, y);
        return r;
    };
    ViewerOSDFrames f;
    f.background = QRectF(0, 0, w, h);
    f.fileName = at(kOSDFileName, enlarged ? w - 634 : w - 654, enlarged ? 75 : 5);
    f.enlarge = at(kOSDEnlarge, w - 25, 5);
    f.subView = item(kOSDSubView);
    f.prev = at(kOSDPrev, 10, (h - 50) / 2);
    f.next = at(kOSDNext, w - 36 - 10, (h - 50) / 2);
    // At most 584 wide, else 80 is left free on each side: a width of 790 gives x 103, a width of
    // 600 gives x 80 and a slider 440 wide.
    const double sliderWidth = std::min(584.0, w - 160);
    f.slider = QRectF((w - sliderWidth) / 2, bottom + 387, sliderWidth, 40);
    // Both time labels overlap the slider's ends by 10, so the slider must be placed first.
    f.currentTime = at(kOSDCurrentTime, f.slider.x() - 90 + 10, bottom + 397);
    f.durationTime = at(kOSDDurationTime, f.slider.x() + f.slider.width() - 10, bottom + 397);
    f.playPanel = at(kOSDPlayPanel, (w - 478) / 2, bottom + 430);
    // The 36 is the toast's own height, which leaves a gap of 50 above the play panel.
    f.toast = at(kOSDToast, (w - 120) / 2, f.playPanel.y() - 36 - 50);
    const double levelDrop = enlarged ? 50 : 0;
    f.levelCheck = item(kOSDLevelCheck).translated(0, levelDrop);
    f.levelText = item(kOSDLevelText).translated(0, levelDrop);
    f.smallPanel = at(kOSDSmallPanel, (w - 90) / 2, bottom + 420);
    // These three are stacked inwards from the right edge and repeat the table's widths, so a
    // changed width must be changed here too. At width 790 their x values are 623, 646 and 696.
    f.separator = at(kOSDSeparator, w - 84 - 10 - 38 - 12 - 3 - 20, 34);
    f.deleteButton = at(kOSDDelete, w - 84 - 10 - 38 - 12, 30);
    f.exportButton = at(kOSDExport, w - 84 - 10, 36);
    f.target = at(kOSDTarget, (w - 64) / 2, (h - 64) / 2);
    return f;
}

}  // namespace viewer
