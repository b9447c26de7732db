/*
 * Paints one strip of a skin with a title over it and keeps hovering confined to a stored
 * rectangle. The constructor registers the constant one, and a frame change hands the stored one
 * back unchanged.
 */
#include "kit/MyCtrlBtn.h"

#include <QPainter>

namespace kit {

MyCtrlBtn::MyCtrlBtn(QWidget* parent) : SkinnedButtonBase(parent) {
    setHoverRect(kHoverRect);
}

void MyCtrlBtn::awakeFromNib() {
    awakeCommon();
    setFocusPolicy(Qt::NoFocus);
}

void MyCtrlBtn::setMyCtrlButtonStrFontFontsizeColor(const QString& imageName, const QString& title,
                                                    const QString& fontName, double fontSize,
                                                    const QColor& colour) {
    loadImage(imageName);
    _btnstr = title;
    _fsize = fontSize;
    _color = colour;
    _font = fontName;
    update();
}

void MyCtrlBtn::frameChanged() {
    // Passing kHoverRect here would overwrite the rectangle that a subclass such as MyCtrlBtnU has
    // set for itself.
    setHoverRect(_tRect);
}

void MyCtrlBtn::paintEvent(QPaintEvent*) {
    if (_imgWall.isNull()) {
        return;
    }
    QPainter painter(this);
    drawStrip(painter, state);
    if (!_btnstr.isEmpty()) {
        drawTitle(painter, _color.value_or(QColor(Qt::white)), TitlePlacement{4.0, false, false});
    }
}

}  // namespace kit
