/*
 * Records the fraction, schedules a repaint, and draws a bar that wide from the left edge in place
 * of the base drawing.
 */
#include "kit/MyCustomViewP.h"

#include <QPainter>

namespace kit {

void MyCustomViewP::setProgress(double fraction) {
    progress = fraction;
    update();
}

QRectF MyCustomViewP::filledRect() const {
    return QRectF(0, 0, width() * progress, height());
}

void MyCustomViewP::drawContents(QPainter& painter) {
    painter.fillRect(filledRect(), QColor::fromRgbF(0.0f, 0.71f, 1.0f, 1.0f));
}

}  // namespace kit
