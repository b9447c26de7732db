/*
 * Converts by measuring y from the reference screen's bottom edge and x from its left edge; only
 * the direction into Qt coordinates rounds to whole pixels.
 */
#include "kit/ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace kit {

namespace {

int roundToInt(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

QRect qtRectFromYUp(const QRectF& yUp, const QRect& screenQt) {
    // A y-up frame's upper edge is y plus height: on a 1080-high screen at y 0, a frame with y 100
    // and height 200 gets top 780.
    const double top = screenQt.y() + screenQt.height() - (yUp.y() + yUp.height());
    return QRect(roundToInt(screenQt.x() + yUp.x()), roundToInt(top), roundToInt(yUp.width()),
                 roundToInt(yUp.height()));
}

QRectF yUpFromQtRect(const QRect& qt, const QRect& screenQt) {
    // Adds the height itself because QRect::bottom() gives one less than the true edge.
    const double bottom = screenQt.y() + screenQt.height() - (qt.y() + qt.height());
    return QRectF(qt.x() - screenQt.x(), bottom, qt.width(), qt.height());
}

QPoint qtPointFromYUp(const QPointF& yUp, const QRect& screenQt) {
    return QPoint(roundToInt(screenQt.x() + yUp.x()),
                  roundToInt(screenQt.y() + screenQt.height() - yUp.y()));
}

QPointF yUpFromQtPoint(const QPointF& qt, const QRect& screenQt) {
    return QPointF(qt.x() - screenQt.x(), screenQt.y() + screenQt.height() - qt.y());
}

QRectF yUpScreenFrame(const QRect& screenQt) {
    return QRectF(0, 0, screenQt.width(), screenQt.height());
}

QRect primaryScreenQt() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->geometry();
    }
    return QRect(0, 0, 1920, 1080);
}

}  // namespace kit
