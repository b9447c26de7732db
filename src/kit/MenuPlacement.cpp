/*
 * Turns an anchor point and a window size into a y-up frame, then shifts that frame, without
 * resizing it, to suit the screen rectangle.
 */
#include "kit/MenuPlacement.h"

namespace kit {

namespace {

constexpr double kPopupLiftPt = 10.0;

QRectF keptOnScreen(double x, double y, const QSizeF& size, const QRectF& screen) {
    if (x < screen.x()) {
        x = screen.x();
    }
    // Tested after the left edge, so it wins for a window wider than the screen: width 500 on a
    // screen from 0 to 400 gives x = -100.
    if (x + size.width() > screen.x() + screen.width()) {
        x = screen.x() + screen.width() - size.width();
    }
    if (y < screen.y()) {
        y = screen.y();
    }
    return QRectF(x, y, size.width(), size.height());
}

}  // namespace

QRectF balloonFrame(const QPointF& anchor, const QSizeF& size, double anchorOffset,
                    const QRectF& screen) {
    return keptOnScreen(anchor.x() - anchorOffset, anchor.y() - size.height(), size, screen);
}

QRectF popupFrame(const QPointF& anchor, const QSizeF& size, const QRectF& screen) {
    return keptOnScreen(anchor.x() - size.width() / 2, anchor.y() + kPopupLiftPt, size, screen);
}

}  // namespace kit
