/*
 * Draws a tab from the skin row of its current state and turns pointer steps and presses into
 * state changes. The selected and disabled states are fixed: pointer steps and presses leave them
 * alone, and only the setters move a tab out of them. Entering and leaving are recorded in minout,
 * which a press needs to be 1 before it counts. An accepted press goes on to the Qt base class,
 * whose clicked signal reports the finished click.
 */
#include "shell/MyTabBtn.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/KitImages.h"
#include "kit/MyFont.h"
#include "kit/SkinnedButtonBase.h"

namespace shell {

MyTabBtn::MyTabBtn(QWidget* parent) : QAbstractButton(parent) {
    // The bar follows the pointer: a move without a button is left unhandled here (the button
    // only follows a press) and goes on to the bar. The bar's focus holder stands in for the
    // keyboard focus that would route the moves.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
}

void MyTabBtn::setMyCtrlButtonStrFontFontsizeColor(const QString& imageName, const QString& title,
                                                   const QString& fontName, double fontSize,
                                                   const QColor& colour) {
    imgWall = kit::KitImages::load(imageName);
    wallPixels_ = imgWall.isNull() ? QImage() : imgWall.toImage();
    btnstr = title;
    font = fontName;
    fsize = fontSize;
    color = colour;
    update();
}

void MyTabBtn::setColorMouseOver(const std::optional<QColor>& colour) {
    if (colour) {
        colorOver = colour;
    }
}

// Hides the non-virtual QWidget::setEnabled, so the state follows only when the call is made
// through a MyTabBtn. Enabling also drops a selection (1 becomes 0), so a caller must select after
// it.
void MyTabBtn::setEnabled(bool on) {
    QAbstractButton::setEnabled(on);
    state = on ? kStateNormal : kStateDisabled;
    update();
}

void MyTabBtn::setBgState(int newState) {
    state = newState;
    update();
}

void MyTabBtn::setICONState(int iconState) {
    stateICON = iconState;
    update();
}

void MyTabBtn::loadIconSize(const QString& imageName, const QSizeF& size) {
    imgICON = kit::KitImages::load(imageName);
    sizeICON = size;
    if (!imgICON.isNull()) {
        update();
    }
}

void MyTabBtn::deleteIcon() {
    imgICON = QPixmap();
    sizeICON = QSizeF();
}

void MyTabBtn::setButtonPrevNext(MyTabBtn* prev, MyTabBtn* next) {
    btn_prev = prev;
    btn_next = next;
}

double MyTabBtn::getAlphaChannelPos(const QPointF& pos) const {
    if (wallPixels_.isNull()) {
        return 0.0;
    }
    // The row drawn for the current state, so the hover follows what the user sees.
    const QRectF row =
        kit::SkinnedButtonBase::stripRect(imgWall.deviceIndependentSize(), size(), state);
    const double scale = imgWall.devicePixelRatio();
    const int x = static_cast<int>(std::trunc(pos.x()));
    const int y = static_cast<int>(std::trunc(row.top() + pos.y()));
    const QPoint pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    // The sign is tested on the untruncated position, because truncation turns -0.4 into 0 and
    // would accept a point just outside the tab.
    if (pos.x() < 0 || pos.y() < 0 || !wallPixels_.rect().contains(pixel)) {
        return 0.0;
    }
    return wallPixels_.pixelColor(pixel).alphaF();
}

void MyTabBtn::pointerEntered(const QPointF& pos) {
    // minout follows the tab's rectangle while hover follows the skin's alpha, so a tab entered
    // over a transparent corner counts as inside without lighting up.
    minout = 1;
    if (!isFixedState() && getAlphaChannelPos(pos) > 0.0) {
        state = kStateHover;
    }
    update();
}

void MyTabBtn::pointerExited() {
    minout = 0;
    if (!isFixedState()) {
        state = kStateNormal;
        update();
    }
}

// Null means the focus stays here. Over a transparent pixel the half of the tab picks the
// neighbour: in a tab 224 wide, x 8 offers the previous tab and x 216 the next one.
MyTabBtn* MyTabBtn::pointerMoved(const QPointF& pos) {
    if (getAlphaChannelPos(pos) > 0.0) {
        if (!isFixedState()) {
            state = kStateHover;
            update();
        }
        return nullptr;
    }
    if (pos.x() < width() / 2.0) {
        return btn_prev && !btn_prev->isHidden() ? btn_prev.data() : nullptr;
    }
    if (!btn_next) {
        return nullptr;
    }
    if (btn_next->isHidden()) {
        // A hidden neighbour can't take the hover over, so this tab gives it up itself.
        if (!isFixedState()) {
            state = kStateNormal;
            update();
        }
        return nullptr;
    }
    return btn_next.data();
}

// Lights up without an alpha test of its own; the test comes with the next pointerMoved sent to
// this tab.
void MyTabBtn::tookFocus() {
    if (!isFixedState()) {
        state = kStateHover;
        update();
    }
}

void MyTabBtn::paintEvent(QPaintEvent*) {
    if (imgWall.isNull()) {
        return;
    }
    QPainter painter(this);
    const QSizeF buttonSize(width(), height());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(
        QRectF(QPointF(0, 0), buttonSize), imgWall,
        kit::SkinnedButtonBase::stripRect(imgWall.deviceIndependentSize(), buttonSize, state));

    const bool over = state == kStateSelected || state == kStatePressed || state == kStateHover;
    const QColor titleColour = over && colorOver ? *colorOver : color;
    const QFont titleFont = kit::MyFont::fontForName(font, fsize);
    const QFontMetricsF metrics(titleFont);
    const double tw = btnstr.isEmpty() ? 0.0 : metrics.horizontalAdvance(btnstr);
    const double th = metrics.height();
    const bool hasIcon = !imgICON.isNull();
    const double iw = hasIcon ? sizeICON.width() : 0.0;
    const double ih = hasIcon ? sizeICON.height() : 0.0;
    const double w = buttonSize.width();
    const double h = buttonSize.height();

    double titleX = (w - tw) / 2;
    if (hasIcon) {
        // Icon, a gap of 5 and the title are centred as one block: with w 224, tw 60 and iw 19,
        // left is 70 and the title starts at 94.
        const double left = btnstr.isEmpty() ? (w - iw) / 2 : (w - tw - iw - 5) / 2;
        // A strip with fewer rows than the state shows its last row.
        const QSizeF iconImage = imgICON.deviceIndependentSize();
        // At least one row is kept, because std::clamp needs an upper bound no lower than 0;
        // testing ih first avoids a division by zero. A strip 34 high with ih 17 has two rows, so
        // icon state 5 draws row 1.
        const int rows = ih > 0 ? std::max(1, static_cast<int>(iconImage.height() / ih)) : 1;
        const int row = std::clamp(stateICON, 0, rows - 1);
        painter.drawPixmap(QRectF(left, (h - ih) / 2, iw, ih), imgICON,
                           QRectF(0, row * ih, iw, ih));
        titleX = left + iw + 5;
    }
    if (btnstr.isEmpty()) {
        return;
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(titleFont);
    painter.setPen(titleColour);
    // The 4 lifts the title 2 points above the centre: with h 28 and th 16 it starts at 4 and not
    // at 6.
    painter.drawText(QRectF(titleX, (h - th - 4) / 2, tw, th),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, btnstr);
}

void MyTabBtn::handlePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || isFixedState() || minout != 1) {
        pressTracked_ = false;
        event->accept();  // ignored, and not handed to the bar either
        return;
    }
    pressTracked_ = true;
    state = kStatePressed;
    update();
    // The base class has to see the press, or it would not emit clicked at the release.
    QAbstractButton::mousePressEvent(event);
}

void MyTabBtn::mousePressEvent(QMouseEvent* event) {
    handlePress(event);
}

void MyTabBtn::mouseDoubleClickEvent(QMouseEvent* event) {
    // Rapid clicks are not filtered: the second click is a press like the first.
    handlePress(event);
}

void MyTabBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // No state is set on this path: clicked is emitted inside the base call when the release is
    // over the button, and its handler may already have chosen the state. The flag is cleared
    // first, since that handler runs before the call returns.
    if (pressTracked_) {
        pressTracked_ = false;
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    // The press was not taken, so this release only brings the look back in line with where the
    // pointer is.
    if (!isFixedState()) {
        state = minout == 1 ? kStateHover : kStateNormal;
        update();
    }
    event->accept();
}

}  // namespace shell
