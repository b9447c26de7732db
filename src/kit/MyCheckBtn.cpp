/*
 * Flips a skinned button between strips 0 and 1 on the press itself and paints the current strip
 * with its title. The state changes before Qt's press handler runs, so code reached from the
 * pressed signal, or from the click on release, already reads the new value.
 */
#include "kit/MyCheckBtn.h"

#include <QMouseEvent>
#include <QPainter>

namespace kit {

void MyCheckBtn::awakeFromNib() {
    _imgWall = QPixmap();
    state = 0;
    _btnstr.clear();
    _fsize = 0.0;
    _minout = 0;
}

void MyCheckBtn::setMyCtrlButtonStrFontFontsizeColor(const QString& imageName, const QString& title,
                                                     const QString& fontName, double fontSize,
                                                     const QColor& colour) {
    loadImage(imageName);
    _btnstr = title;
    _fsize = fontSize;
    _color = colour;
    _font = fontName;
    update();
}

void MyCheckBtn::pressed(QMouseEvent* event, int) {
    if (isEnabled()) {
        if (state == 0) {
            state = 1;
        } else if (state == 1) {
            state = 0;
        }
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

void MyCheckBtn::released(QMouseEvent* event) {
    if (isEnabled()) {
        QAbstractButton::mouseReleaseEvent(event);
    } else {
        // Accepted so that the release does not travel on to the parent widget.
        event->accept();
    }
}

void MyCheckBtn::paintEvent(QPaintEvent*) {
    if (_imgWall.isNull()) {
        return;
    }
    QPainter painter(this);
    drawStrip(painter, state);
    if (_btnstr.isEmpty()) {
        return;
    }
    // The check button's title has no offsets or outline, and sits 2 points higher.
    drawTitle(painter, _color.value_or(QColor(Qt::white)), TitlePlacement{8.0, false, false});
}

}  // namespace kit
