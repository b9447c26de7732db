#include "kit/WindowShape.h"

#include <QBitmap>
#include <QImage>
#include <QRegion>

namespace kit {

void WindowShape::fitToDrawing(QWidget* window) {
    if (window == nullptr || window->width() <= 0 || window->height() <= 0) {
        return;
    }
    window->setAttribute(Qt::WA_TranslucentBackground);
    // Drawing is clipped to the shape in place: the new outline is read from the whole window.
    window->clearMask();
    QImage drawing(window->size(), QImage::Format_ARGB32_Premultiplied);
    drawing.fill(Qt::transparent);
    window->render(&drawing, QPoint(), QRegion(), QWidget::DrawChildren);
    // One bit per pixel: set where the drawing is opaque enough.
    QImage bits(drawing.size(), QImage::Format_MonoLSB);
    bits.setColorCount(2);
    bits.setColor(0, qRgb(255, 255, 255));
    bits.setColor(1, qRgb(0, 0, 0));
    bool any = false;
    for (int y = 0; y < drawing.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
        for (int x = 0; x < drawing.width(); ++x) {
            const bool inside = qAlpha(row[x]) >= kOpaqueAlpha;
            bits.setPixel(x, y, inside ? 1 : 0);
            any = any || inside;
        }
    }
    if (!any) {
        window->clearMask();
        return;
    }
    window->setMask(QBitmap::fromImage(bits));
}

}  // namespace kit
