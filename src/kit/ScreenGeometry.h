#pragma once
// Turns frames given in y-up screen coordinates (origin at the bottom-left corner of a reference
// screen, y growing upward, as the pages' anchors, owner frames and screen rectangles are given)
// into Qt's global coordinates (origin top left, y downward) and back. Pure functions.
//
// `screenQt` is the reference screen's geometry in Qt global coordinates; for frames that span
// the whole desktop pass the primary screen's geometry. The y-up origin is that screen's
// bottom-left corner, so a y-up point (x, y) is the Qt point
// (screenQt.x() + x, screenQt.y() + screenQt.height() - y). Converting there and back with the
// same screen gives the frame back (to whole pixels).

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

namespace kit {

// A y-up frame (x, y = bottom edge, width, height) as a Qt rectangle (top-left, rounded).
QRect qtRectFromYUp(const QRectF& yUp, const QRect& screenQt);
// A Qt rectangle as a y-up frame.
QRectF yUpFromQtRect(const QRect& qt, const QRect& screenQt);

QPoint qtPointFromYUp(const QPointF& yUp, const QRect& screenQt);
QPointF yUpFromQtPoint(const QPointF& qt, const QRect& screenQt);

// The reference screen itself as a y-up frame: (0, 0, width, height).
QRectF yUpScreenFrame(const QRect& screenQt);

// The primary screen's geometry, or a 1920 x 1080 stand-in when no screen is known.
QRect primaryScreenQt();

}  // namespace kit
