/*
 * Drives a skinned button from mouse events. Entering and leaving set _minout and state, a press
 * counts only once entering has been recorded, and painting picks the strip and the title colour
 * from the same two fields. A second click can go to a stored action instead of Qt's press;
 * doubleClickSent_ then makes the matching release skip the base class as well.
 */
#include "kit/MyButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace kit {

MyButton::MyButton(QWidget* parent) : SkinnedButtonBase(parent) {
    frameChanged();
}

void MyButton::awakeFromNib() {
    awakeCommon();
}

void MyButton::setMyCtrlButtonStrFontFontsizeColor(const QString& imageName, const QString& title,
                                                   const QString& fontName, double fontSize,
                                                   const QColor& colour) {
    loadImage(imageName);
    _btnstr = title;
    _fsize = fontSize;
    _color = colour;
    _font = fontName;
    update();
}

void MyButton::setColorDisable(const std::optional<QColor>& colour) {
    // An empty colour is ignored, so this call can replace the disabled colour but not clear it.
    if (colour) {
        _colorDisable = colour;
    }
}

void MyButton::setDoubleClickActionTarget(Action action, QObject* target) {
    keyAnction = std::move(action);
    keyTarget = target;
}

void MyButton::mouseEntered() {
    if (state == 1 || state == 4) {
        return;
    }
    _minout = 1;
    state = _replaceMO ? 2 : 3;
    update();
}

void MyButton::mouseExited() {
    if (state == 1 || state == 4) {
        return;
    }
    _minout = 0;
    state = 0;
    update();
}

void MyButton::pressed(QMouseEvent* event, int clickCount) {
    if (state == 4 || _minout == 0) {
        event->accept();
        return;
    }
    state = 2;
    update();
    if (clickCount >= 2 && keyAnction && keyTarget) {
        // Set before the action runs, because an action that opens a nested event loop can receive
        // the release before it returns.
        doubleClickSent_ = true;
        event->accept();
        keyAnction(this);
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void MyButton::released(QMouseEvent* event) {
    if (doubleClickSent_) {
        doubleClickSent_ = false;
        if (state != 4) {
            // The base release is skipped on this path, so the pressed state 2 is undone here: to
            // 3 with the pointer inside, to 0 otherwise.
            state = _minout == 1 ? 3 : 0;
            update();
        }
        event->accept();
        return;
    }
    SkinnedButtonBase::released(event);
}

void MyButton::paintEvent(QPaintEvent*) {
    if (_imgWall.isNull() && _btnstr.isEmpty()) {
        return;
    }
    QPainter painter(this);
    if (!_imgWall.isNull()) {
        const double imageHeight = _imgWall.deviceIndependentSize().height();
        // The height test guards the division. A picture 100 high on a button 20 high gives 5 and
        // is drawn as a strip; one 20 high gives 1 and is drawn whole.
        if (height() <= 0 || imageHeight / height() <= 1.0) {
            painter.drawPixmap(QPointF(0, 0), _imgWall);
        } else {
            drawStrip(painter, state);
        }
    }
    if (_btnstr.isEmpty()) {
        return;
    }
    QColor colour = _color.value_or(QColor(Qt::white));
    if (_minout != 0 && _colorOver) {
        colour = *_colorOver;
    } else if (state == 4 && _colorDisable) {
        colour = *_colorDisable;
    }
    drawTitle(painter, colour, TitlePlacement{});
}

}  // namespace kit
