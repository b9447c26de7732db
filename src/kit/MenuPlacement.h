#pragma once
// Where the balloon menu and the frame popup stand, worked out in y-up screen coordinates (frame
// origin at the bottom-left corner, as the pages give anchors and screen rectangles); convert the
// answer with ScreenGeometry. Pure functions.
//
// Both keep the window's left edge right of the screen rectangle's left edge, then its right edge
// left of the rectangle's right edge, and lift a bottom edge below the rectangle's bottom onto it.
// The top edge is not tested.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kit {

// A menu that hangs below the anchor (the balloon, the Stitch page's File menu): its top edge on
// the anchor, `anchorOffset` of it left of the anchor.
QRectF balloonFrame(const QPointF& anchor, const QSizeF& size, double anchorOffset,
                    const QRectF& screen);

// The popup stands centred 10 points above the anchor.
QRectF popupFrame(const QPointF& anchor, const QSizeF& size, const QRectF& screen);

}  // namespace kit
