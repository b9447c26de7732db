/*
 * Draws a title as a link and, in the same paint, works out the centred rectangle that counts as
 * hovering over it.
 */
#include "kit/MyCtrlBtnU.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

namespace kit {

MyCtrlBtnU::MyCtrlBtnU(QWidget* parent) : MyCtrlBtn(parent) {
    setHoverRect(_btnstr.isEmpty() ? QRectF() : QRectF(0, 0, width(), height()));
}

void MyCtrlBtnU::paintEvent(QPaintEvent* event) {
    if (_btnstr.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = titleFont();
    QColor colour = _color.value_or(QColor(Qt::white));
    if (_minout != 0) {
        colour = QColor(255, 0, 0);
        font.setUnderline(true);
    }
    painter.setFont(font);
    painter.setPen(colour);
    // drawText puts the baseline at the given point, so without the ascent the letters would stand
    // above the top edge.
    painter.drawText(QPointF(event->rect().topLeft()) + QPointF(0, QFontMetricsF(font).ascent()),
                     _btnstr);
    const QSizeF size = titleSize();
    const QRectF titleRect((width() - size.width()) / 2, (height() - size.height()) / 2,
                           size.width(), size.height());
    // Registers only a changed rectangle. A 40 by 10 title in a 100 by 30 button gives (30, 10,
    // 40, 10).
    if (titleRect != _tRect) {
        setHoverRect(titleRect);
    }
}

}  // namespace kit
