/*
 * Paints a title over a background colour picked by state and passes the title itself to drawTitle
 * of the base. The setter stores the text, size, colour and font name, then asks for a repaint.
 */
#include "kit/MyTextBtn.h"

#include <QPainter>

namespace kit {

MyTextBtn::MyTextBtn(QWidget* parent) : SkinnedButtonBase(parent) {
    frameChanged();
}

void MyTextBtn::awakeFromNib() {
    awakeCommon();
}

void MyTextBtn::setMyCtrlButtonFontFontsizeColor(const QString& title, const QString& fontName,
                                                 double fontSize, const QColor& colour) {
    _btnstr = title;
    _fsize = fontSize;
    _color = colour;
    _font = fontName;
    update();
}

void MyTextBtn::setBgState(int newState) {
    _minout = 0;
    SkinnedButtonBase::setBgState(newState);
}

void MyTextBtn::paintEvent(QPaintEvent*) {
    // Without a title not even the background is painted.
    if (_btnstr.isEmpty()) {
        return;
    }
    QPainter painter(this);
    // The hover background is the default; states 0 and 4 replace it, and an unset colour paints
    // no background.
    std::optional<QColor> background = _colorBGMouseOver;
    if (state == 0) {
        background = _colorBG;
    } else if (state == 4) {
        background = _colorBGDisable;
    }
    if (background) {
        painter.fillRect(rect(), *background);
    }
    QColor colour = _color.value_or(QColor(Qt::white));
    if (_minout != 0 && _colorOver) {
        colour = *_colorOver;
    }
    drawTitle(painter, colour, TitlePlacement{});
}

}  // namespace kit
