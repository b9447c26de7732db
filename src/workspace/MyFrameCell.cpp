/*
 * Paints one frame's picture and turns mouse events into three delegate calls: popup once the
 * pointer has been inside for kHoverMs, popdown when it leaves, and click. timerState_ is 1 only
 * from an enter to the next exit or timeout, so one stay gives at most one popup. Moves and wheel
 * turns are passed on to the parent.
 */
#include "workspace/MyFrameCell.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace workspace {

MyFrameCell::MyFrameCell(QWidget* parent) : QWidget(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kHoverMs);
    connect(&timer_, &QTimer::timeout, this, &MyFrameCell::hoverExpired);
}

void MyFrameCell::setImage(const QImage& image) {
    image_ = image;
    show();
    update();
}

void MyFrameCell::clearImage() {
    image_ = QImage();
    update();
}

void MyFrameCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), Qt::darkGray);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image_);
}

void MyFrameCell::mouseEntered() {
    timer_.stop();
    timerState_ = 1;
    timer_.start();
}

// The popdown is sent even if no popup was shown, so the delegate has to accept one without the
// other.
void MyFrameCell::mouseExited() {
    timerState_ = 0;
    timer_.stop();
    if (auto* d = delegate_.get()) {
        d->frameCellDidPopdown();
    }
}

void MyFrameCell::elapseHoverForTesting() {
    if (timer_.isActive()) {
        timer_.stop();
        hoverExpired();
    }
}

void MyFrameCell::hoverExpired() {
    // Drops a timeout that arrives after the hover has ended.
    if (timerState_ != 1) {
        return;
    }
    timerState_ = 0;
    QRectF screenRect;
    if (window() != nullptr && isVisible()) {
        screenRect = QRectF(mapToGlobal(QPoint(0, 0)), QSizeF(size()));
    }
    if (auto* d = delegate_.get()) {
        d->frameCellDidPopup(frameNo_, screenRect);
    }
}

void MyFrameCell::enterEvent(QEnterEvent*) {
    mouseEntered();
}
void MyFrameCell::leaveEvent(QEvent*) {
    mouseExited();
}

void MyFrameCell::mousePressEvent(QMouseEvent* event) {
    isMouseClicked_ = true;
    // Accepting the press makes Qt send the release here even when the pointer has left the cell,
    // which is why mouseReleaseEvent tests the position.
    event->accept();
}

void MyFrameCell::mouseMoveEvent(QMouseEvent* event) {
    // drags belong to the strip
    event->ignore();
}

void MyFrameCell::mouseReleaseEvent(QMouseEvent* event) {
    const bool pressedHere = isMouseClicked_;
    isMouseClicked_ = false;
    if (pressedHere && rect().contains(event->position().toPoint())) {
        if (auto* d = delegate_.get()) {
            d->frameCellDidRecognizeClick(this);
        }
    }
}

void MyFrameCell::wheelEvent(QWheelEvent* event) {
    // Ends the hover first, since scrolling can put another frame under the pointer.
    mouseExited();
    event->ignore();  // on to the strip
}

}  // namespace workspace
