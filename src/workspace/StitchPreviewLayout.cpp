/*
 * Computes control rectangles for any pane or overlay size from tables drawn for a width of 595.
 * Sizes and left-hand x positions come straight from the rows, right-hand controls keep their
 * distance from the right edge, and vertical positions hang from the picture or from an edge of
 * the area. stitchPreviewFrames fits the picture first, because the upper row of controls and the
 * play button are placed from it. The rows are addressed by number, so inserting or moving one
 * means changing the indices here and in the owners' Rows.
 */
#include "workspace/StitchPreviewLayout.h"

namespace workspace {

// clang-format off
const kit::MyLayoutItem tableDataStitchPreview[21] = {
    {"", 0, 0, 595, 600, 0, 0, 0, 0},
    {"", 0, 0, 595, 20, 0, 0, 0, 0},
    {"sts_onoff.png", 15, 132, 16, 16, 0, 0, 0, 0},
    {"", 37, 132, 90, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 141, 132, 16, 16, 0, 0, 0, 0},
    {"", 162, 132, 90, 16, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox.png", 259, 130, 20, 20, 0, 0, 0, 0},
    {"", 280, 130, 80, 20, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 369, 126, 101, 29, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 475, 126, 101, 29, 0, 0, 0, 0},
    {"", 17, 160, 560, 315, 0, 0, 0, 0},
    {"btn_play.png", 17, 465, 16, 18, 0, 0, 0, 0},
    {"btn_pause.png", 17, 465, 16, 18, 0, 0, 0, 0},
    {"", 41, 450, 272, 40, 0, 0, 0, 0},
    {"", 41, 472, 100, 28, 0, 0, 0, 0},
    {"", 213, 472, 100, 28, 0, 0, 0, 0},
    {"BT_CMN_LittlePlanet.png", 318, 452, 46, 46, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 367, 462, 101, 29, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 475, 462, 101, 29, 0, 0, 0, 0},
    {"ScreenEnlarge.png", 565, 2, 20, 20, 0, 0, 0, 0},
    {"ScreenNormal.png", 565, 2, 20, 20, 0, 0, 0, 0},
};

// There is no title or picture row here, so the numbering differs from the pane's table: the upper
// controls sit one row earlier (direction is 1, not 2) and those from play onward two rows earlier
// (play is 9, not 11).
const kit::MyLayoutItem tableDataStitchPreviewOSD[18] = {
    {"", 0, 0, 595, 110, 0, 0, 0, 0},
    {"sts_onoff.png", 15, 17, 16, 16, 0, 0, 0, 0},
    {"", 37, 17, 90, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 141, 17, 16, 16, 0, 0, 0, 0},
    {"", 162, 17, 90, 16, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox.png", 259, 15, 20, 20, 0, 0, 0, 0},
    {"", 280, 15, 80, 20, 0, 0, 0, 0},
    {"btn_white_100x28.png", 349, 11, 100, 28, 0, 0, 0, 0},
    {"btn_white_100x28.png", 455, 11, 100, 28, 0, 0, 0, 0},
    {"btn_play.png", 17, 65, 16, 18, 0, 0, 0, 0},
    {"btn_pause.png", 17, 65, 16, 18, 0, 0, 0, 0},
    {"", 41, 50, 252, 40, 0, 0, 0, 0},
    {"", 41, 72, 100, 28, 0, 0, 0, 0},
    {"", 193, 72, 100, 28, 0, 0, 0, 0},
    {"BT_CMN_LittlePlanet.png", 298, 52, 46, 46, 0, 0, 0, 0},
    {"btn_white_100x28.png", 349, 62, 100, 28, 0, 0, 0, 0},
    {"btn_white_100x28.png", 455, 62, 100, 28, 0, 0, 0, 0},
    {"ScreenNormal.png", 565, 15, 20, 20, 0, 0, 0, 0},
};
// clang-format on

namespace {

constexpr double kDesignWidth = 595.0;  // both tables anchor their right-hand controls to it

const kit::MyLayoutItem& pane(int row) {
    return tableDataStitchPreview[row];
}

const kit::MyLayoutItem& osd(int row) {
    return tableDataStitchPreviewOSD[row];
}

// A row's size at a new place.
QRectF at(const kit::MyLayoutItem& row, double x, double y) {
    return QRectF(x, y, row.width, row.height);
}

// x of a control kept at its distance from the right-hand edge of the design width.
double fromRight(double width, const kit::MyLayoutItem& row) {
    // With width 795 and a row at x = 475, the control stays 120 from the right edge: 795 - (595 -
    // 475) = 675.
    return width - (kDesignWidth - row.x);
}

// With the effect button hidden, the slider grows into its room and the two controls right of
// the slider move by the same amount.
void widenForPanorama(StitchPreviewControlFrames& c, double extra) {
    // The duration label and little planet move by what the slider gains, so their gaps to its
    // right end stay the same.
    c.slider.setWidth(c.slider.width() + extra);
    c.duration.translate(extra, 0);
    c.little.translate(extra, 0);
}

}  // namespace

StitchPreviewMargins stitchPreviewMargins() {
    StitchPreviewMargins m;
    // Title height, reset button height and a gap: 20 + 29 + 10 = 59.
    m.top = pane(1).height + pane(9).height + 10;
    // Label height, the drop from slider top to label top, and a gap: 28 + (472 - 450) + 10 = 60.
    m.bottom = pane(14).height + (pane(14).y - pane(13).y) + 10;
    m.left = pane(10).x;
    m.right = pane(10).x;
    return m;
}

QRectF stitchPreviewPicture(const QSizeF& size) {
    const StitchPreviewMargins m = stitchPreviewMargins();
    double w = size.width() - (m.left + m.right);
    double h = size.height() - (m.top + m.bottom);
    // The side with room to spare is cut to reach 16:9. A 595 by 600 pane leaves 561 by 481; 561 /
    // 16 is about 35 and 481 / 9 about 53, so the height shrinks to 315.5625 and the picture
    // starts at x = 17, y = 142.21875.
    if (w / 16.0 > h / 9.0) {
        w = h * 16.0 / 9.0;
    } else if (w / 16.0 < h / 9.0) {
        h = w * 9.0 / 16.0;
    }
    return QRectF((size.width() - w) / 2.0, (size.height() - h) / 2.0, w, h);
}

StitchPreviewFrames stitchPreviewFrames(const QSizeF& size, bool fullScreen, bool panorama) {
    const double W = size.width();
    const double H = size.height();
    StitchPreviewFrames f;
    f.background = QRectF(QPointF(0, 0), size);
    f.view = fullScreen ? f.background : stitchPreviewPicture(size);
    f.title = QRectF(5, pane(1).y, W - 10, pane(1).height);
    StitchPreviewControlFrames& c = f.controls;
    // Subtracting each control's own height from this line aligns their bottom edges 5 above the
    // picture, although the heights range from 16 to 29. In full screen the view starts at 0, so
    // this row falls above the pane.
    const double top = f.view.top() - 5;
    c.frontback = at(pane(2), pane(2).x, top - pane(2).height);
    c.txtFrontback = at(pane(3), pane(3).x, top - pane(3).height);
    c.updown = at(pane(4), pane(4).x, top - pane(4).height);
    c.txtUpdown = at(pane(5), pane(5).x, top - pane(5).height);
    c.reverse = at(pane(6), pane(6).x, top - pane(6).height);
    c.txtReverse = at(pane(7), pane(7).x, top - pane(7).height);
    c.calib = at(pane(8), fromRight(W, pane(8)), top - pane(8).height);
    c.reset = at(pane(9), fromRight(W, pane(9)), top - pane(9).height);
    // Play follows the picture's bottom edge, while the slider and the buttons beside it follow
    // the pane's.
    c.play = at(pane(11), pane(11).x, f.view.bottom() + (pane(11).y - pane(13).y));
    // 323 is the design width less the slider's 272, so both side gaps stay fixed: a pane 795 wide
    // gives a slider of 472.
    c.slider = QRectF(pane(13).x, H - pane(13).height - 15, W - 323, pane(13).height);
    const double labelY = c.slider.y() + (pane(14).y - pane(13).y);
    c.current = at(pane(14), pane(14).x, labelY);
    c.duration = at(pane(15), fromRight(W, pane(15)), labelY);
    c.little = at(pane(16), fromRight(W, pane(16)), H - pane(16).height - 10);
    c.effect = at(pane(17), fromRight(W, pane(17)), H - pane(17).height - 15);
    c.output = at(pane(18), fromRight(W, pane(18)), H - pane(18).height - 15);
    c.enlarge = at(pane(19), W - pane(19).width - 5, pane(19).y);
    if (panorama) {
        // The gain is the step between the effect and export buttons, 475 - 367 = 108, so at the
        // design width the slider grows from 272 to 380 and little planet ends at 472, just left
        // of export at 475.
        widenForPanorama(c, pane(18).x - pane(17).x);
    }
    return f;
}

StitchPreviewControlFrames stitchPreviewOSDFrames(const QRectF& bounds, bool panorama) {
    const double W = bounds.width();
    const double H = bounds.height();
    const double y = bounds.top() + 10;
    StitchPreviewControlFrames c;
    c.frontback = at(osd(1), osd(1).x, y);
    c.txtFrontback = at(osd(2), osd(2).x, y);
    c.updown = at(osd(3), osd(3).x, y);
    c.txtUpdown = at(osd(4), osd(4).x, y);
    c.reverse = at(osd(5), osd(5).x, y);
    c.txtReverse = at(osd(6), osd(6).x, y);
    // The extra 20 moves calibration and reset left of their table distance, widening the gap to
    // the enlarge button in the corner: at width 595 reset ends at 535 and enlarge starts at 565.
    c.calib = at(osd(7), fromRight(W, osd(7)) - 20, y);
    c.reset = at(osd(8), fromRight(W, osd(8)) - 20, y);
    c.enlarge = at(osd(17), W - osd(17).width - 10, y);
    c.play = at(osd(9), osd(9).x, H - osd(11).height);
    // Same rule as in the pane with this table's numbers: 595 - 252 = 343.
    c.slider = QRectF(osd(11).x, H - osd(11).height - 10, W - 343, osd(11).height);
    const double labelY = c.slider.y() + (osd(12).y - osd(11).y);
    c.current = at(osd(12), osd(12).x, labelY);
    c.duration = at(osd(13), fromRight(W, osd(13)), labelY);
    c.little = at(osd(14), fromRight(W, osd(14)), H - osd(14).height - 10);
    c.effect = at(osd(15), fromRight(W, osd(15)), H - osd(15).height - 10);
    c.output = at(osd(16), fromRight(W, osd(16)), H - osd(16).height - 10);
    if (panorama) {
        // The step is 455 - 349 = 106 here, not the pane's 108, because these buttons are 100 wide
        // and set closer.
        widenForPanorama(c, osd(16).x - osd(15).x);
    }
    return c;
}

}  // namespace workspace
