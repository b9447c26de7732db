/*
 * Steps through the frames of an image strip while a timer runs. Each timeout calls reloadView,
 * which queues a step that paints the current frame and then advances count. Stopping leaves count
 * alone, so a restart goes on from the frame reached.
 */
#include "kit/MyProcessView.h"

#include <QPainter>
#include <QPointer>

#include "platform/MainQueue.h"

namespace kit {

MyProcessView::MyProcessView(QWidget* parent) : MyCustomView(parent) {}

void MyProcessView::awakeFromNib() {
    MyCustomView::awakeFromNib();
    count = 0;
}

void MyProcessView::setProcess(bool run) {
    // Drops a running timer first, so a second start never leaves two timers stepping the same
    // count.
    if (timer_ != nullptr) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
    if (!run) {
        hide();
        return;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &MyProcessView::reloadView);
    timer_->start();
    show();
}

void MyProcessView::reloadView() {
    // The view may be destroyed before the queued step runs; the QPointer is then null and the
    // step does nothing.
    platform::MainQueue::async([self = QPointer<MyProcessView>(this)] {
        if (!self) {
            return;
        }
        // repaint() draws at once, so the frame for the old count is on screen before count moves
        // on.
        self->repaint();
        self->count = (self->count + 1) % kFrames;
    });
}

void MyProcessView::drawContents(QPainter& painter) {
    if (imgWall.isNull()) {
        return;
    }
    const double w = width();
    const double h = height();
    // Frame k starts k view heights above the strip's bottom edge.
    const double imageHeight = imgWall.deviceIndependentSize().height();
    // With a view 20 high and a strip 160 high, count 0 reads from y 140 and count 7 from y 0.
    const QRectF source(0, imageHeight - (count + 1) * h, w, h);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(QRectF(0, 0, w, h), imgWall, source);
}

}  // namespace kit
