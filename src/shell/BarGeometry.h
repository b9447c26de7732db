#pragma once
// Where a bar keeps its content view: at x, with the content's height, the bar's width, against
// the bar's top edge. The frames are worked out y upward inside the bar and turned into Qt's
// top-left coordinates by the kit's one helper.

#include <QRect>
#include <QRectF>
#include <QSizeF>

#include "kit/ScreenGeometry.h"

namespace shell {

inline QRect contentAtTopEdge(double x, double contentHeight, const QSizeF& barSize) {
    const QRectF yUp(x, barSize.height() - contentHeight, barSize.width(), contentHeight);
    return kit::qtRectFromYUp(
        yUp, QRect(0, 0, static_cast<int>(barSize.width()), static_cast<int>(barSize.height())));
}

}  // namespace shell
