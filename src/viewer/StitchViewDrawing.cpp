#include "viewer/StitchViewDrawing.h"

#include <QMetaObject>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace viewer {

void StitchViewDrawing::drawScene() {
    ViewRenderer::Lock lock(renderer_);
    if (hasImage_.load()) {
        if (!export_.recording()) {
            (void)renderer_.api().render(renderer_.handle(), 0, nullptr, nullptr, nullptr, 1);
        }
    } else {
        (void)renderer_.api().render(renderer_.handle(), -1, nullptr, nullptr, nullptr, 1);
    }
}

void StitchViewDrawing::present(platform::GlContext& context) {
    if (!readback_.capture(context)) {
        return;
    }
    // Inside paintEvent the picture is painted right after; elsewhere (the export thread, a
    // renderer call that draws) a paint is queued, never waited for.
    if (!(QThread::currentThread() == view_.thread() && inPaint_)) {
        queueRedraw();
    }
}

void StitchViewDrawing::paint() {
    // A new view's first frame is drawn once its one-time work is done, a step a turn; until
    // then the last picture stays.
    if (!preparing_ && hasImage_.load() && !export_.recording() && prepareStep()) {
        preparing_ = true;
        queuePrepareStep();
    }
    if (!preparing_) {
        inPaint_ = true;
        drawScene();
        inPaint_ = false;
    }
    paintPicture();
}

bool StitchViewDrawing::prepareStep() {
    ViewRenderer::Lock lock(renderer_);
    return renderer_.api().prepare(renderer_.handle()) != 0;
}

void StitchViewDrawing::queuePrepareStep() {
    QTimer::singleShot(0, &view_, [this] {
        if (prepareStep()) {
            queuePrepareStep();
            return;
        }
        preparing_ = false;
        view_.update();
    });
}

void StitchViewDrawing::paintPicture() {
    QPainter painter(&view_);
    if (!hasImage_.load()) {
        painter.fillRect(view_.rect(), bBG_ ? colorBG_ : QColor(Qt::white));
        return;
    }
    const platform::PixelBufferRef frame = readback_.latest();
    if (!frame) {
        painter.fillRect(view_.rect(), Qt::black);
        return;
    }
    platform::PixelBuffer::ScopedLock lock(frame);
    // The read-back's R, G, B, A bytes, wrapped, not copied; GL rows come bottom first.
    const QImage image(lock.data(), frame->width(), frame->height(),
                       static_cast<qsizetype>(frame->bytesPerRow()), QImage::Format_RGBX8888);
    painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, view_.height()));
    painter.drawImage(QRect(0, 0, view_.width(), view_.height()), image);
}

void StitchViewDrawing::redraw() {
    if (QThread::currentThread() == view_.thread()) {
        view_.update();
    } else {
        queueRedraw();
    }
}

void StitchViewDrawing::queueRedraw() {
    QMetaObject::invokeMethod(&view_, "update", Qt::QueuedConnection);
}

void StitchViewDrawing::setBGColor(const QColor& color) {
    colorBG_ = color;
    bBG_ = true;
}

}  // namespace viewer
