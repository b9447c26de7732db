/*
 * Turns pointer and button events into a state number for the skin, and gives subclasses the
 * drawing of one strip and of the title. Enter and move events go through trackPointer(), which
 * calls mouseEntered() or mouseExited() when the pointer crosses the edge of _tRect; these set
 * _minout and state together. A press takes effect while _minout is set, and a release reads it to
 * choose between hover and normal. A resize leads through frameChanged() to a new hover rectangle.
 * State 4 keeps the default hover, press and release handlers from changing the look.
 */
#include "kit/SkinnedButtonBase.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/KitImages.h"
#include "kit/MyFont.h"
#include "kit/MyLayout.h"
#include "kit/TitleFit.h"

namespace kit {

SkinnedButtonBase::SkinnedButtonBase(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void SkinnedButtonBase::setFrame(const QRectF& frame) {
    setGeometry(MyLayout::toWidgetRect(frame));
}

QPixmap SkinnedButtonBase::loadImage(const QString& name) {
    _imgWall = KitImages::load(name);
    if (!_imgWall.isNull()) {
        update();
    }
    return _imgWall;
}

void SkinnedButtonBase::setMyCtrlText(const QString& title) {
    _btnstr = title;
    update();
}

// Hides QWidget's non-virtual setEnabled(), so a call through a QWidget pointer changes Qt's flag
// but not state. Enabling gives state 0 even with the mouse inside; setMouseOn() afterwards brings
// the hover look back.
void SkinnedButtonBase::setEnabled(bool on) {
    QAbstractButton::setEnabled(on);
    state = on ? 0 : 4;
    update();
}

void SkinnedButtonBase::setBgState(int newState) {
    state = newState;
    update();
}

void SkinnedButtonBase::setMouseOn() {
    if (state != 4) {
        state = _minout == 1 ? 3 : 0;
        update();
    }
}

void SkinnedButtonBase::setFringeCol(bool on, const std::optional<QColor>& colour) {
    // Cleared first, so switching the outline on with a null colour does not keep an earlier one.
    // drawTitle() needs both the flag and a colour before it outlines.
    _colorFringe.reset();
    _hasFringe = on;
    if (on) {
        _colorFringe = colour;
    }
}

void SkinnedButtonBase::setColorMouseOver(const std::optional<QColor>& colour) {
    if (colour) {
        _colorOver = colour;
    }
}

QRectF SkinnedButtonBase::stripRect(const QSizeF& imageSize, const QSizeF& buttonSize,
                                    int stripState) {
    // The strip of state s lies (4 - s) button heights above the image's bottom edge.
    const double h = buttonSize.height();
    // Counted from the bottom, so spare rows of a taller image stay at the top: with an image 150
    // high and a button 29 high, state 3 starts at 150 - 2 * 29 = 92 and state 0 at 5.
    return QRectF(0, imageSize.height() - (kStrips - stripState) * h, buttonSize.width(), h);
}

void SkinnedButtonBase::setHoverRect(const QRectF& rect) {
    _tRect = rect;
    // The next move inside counts as an entry again, so mouseEntered() runs for the new rectangle.
    pointerInRect_ = false;
}

void SkinnedButtonBase::awakeCommon() {
    // This is the skin state alone; Qt's own enabled flag is not touched. mouseEntered() and
    // pressed() do nothing until state leaves 4.
    state = 4;
    _imgWall = QPixmap();
    _btnstr.clear();
    _fsize = 0.0;
    _offsetX = 0;
    _offsetY = 0;
    _minout = 0;
    // window() returns the widget itself when it has no parent window; there is then no size to
    // take over, and the geometry becomes empty.
    if (QWidget* w = window(); w != nullptr && w != this) {
        setGeometry(0, 0, w->width(), w->height());
    } else {
        setGeometry(0, 0, 0, 0);
    }
}

void SkinnedButtonBase::mouseEntered() {
    if (state == 4) {
        return;
    }
    _minout = 1;
    state = 3;
    update();
}

void SkinnedButtonBase::mouseExited() {
    if (state == 4) {
        return;
    }
    _minout = 0;
    state = 0;
    update();
}

void SkinnedButtonBase::frameChanged() {
    setHoverRect(QRectF(0, 0, width(), height()));
}

QFont SkinnedButtonBase::titleFont() const {
    // A left-aligned title starts at _offsetX and loses that much room: width 100 with offset 10
    // leaves 90. A centred title is fitted to the full width.
    const double room = width() - ((alignment_ & Qt::AlignLeft) ? _offsetX : 0);
    return TitleFit::fitted(MyFont::fontForName(_font, _fsize), _btnstr, room);
}

QSizeF SkinnedButtonBase::titleSize() const {
    const QFontMetricsF metrics(titleFont());
    return QSizeF(metrics.horizontalAdvance(_btnstr), metrics.height());
}

void SkinnedButtonBase::drawStrip(QPainter& painter, int stripState) const {
    const QSizeF size(width(), height());
    const QRectF source = stripRect(_imgWall.deviceIndependentSize(), size, stripState);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(QRectF(QPointF(0, 0), size), _imgWall, source);
}

void SkinnedButtonBase::drawTitle(QPainter& painter, const QColor& colour,
                                  const TitlePlacement& place) const {
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(_btnstr), metrics.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (place.allowOutline && _hasFringe && _colorFringe) {
        // The glyphs sit on a baseline 3 points plus the descent above the title box's bottom,
        // 2 points up from the box of the title's own height.
        QPainterPath path;
        path.addText(QPointF(3, size.height() - 5 - metrics.descent()), font, _btnstr);
        QPen pen(*_colorFringe, 1.0);
        pen.setJoinStyle(Qt::RoundJoin);
        // The outline is stroked first and the fill laid over it, so the inner half of the pen
        // does not thin the glyphs.
        painter.strokePath(path, pen);
        painter.fillPath(path, colour);
        return;
    }
    const double offsetX = place.useOffsets ? _offsetX : 0;
    const double offsetY = place.useOffsets ? _offsetY : 0;
    // A centred title is shifted by the offset after centring: width 100, title 40 and offset 5
    // give 5 + 30 = 35.
    const double x =
        (alignment_ & Qt::AlignLeft) ? offsetX : offsetX + (width() - size.width()) / 2;
    // extraHeight lifts the title by half its value: height 29, title 15 and extra 4 give y = 5
    // instead of 7.
    const double y = offsetY + (height() - size.height() - place.extraHeight) / 2;
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(QPointF(x, y), size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     _btnstr);
}

// Passes on crossings, not every move. Without the early return, each move inside would call
// mouseEntered() and replace the pressed look (2) with hover (3).
void SkinnedButtonBase::trackPointer(const QPointF& position) {
    const bool inside = _tRect.contains(position);
    if (inside == pointerInRect_) {
        return;
    }
    pointerInRect_ = inside;
    if (inside) {
        mouseEntered();
    } else {
        mouseExited();
    }
}

void SkinnedButtonBase::mouseMoveEvent(QMouseEvent* event) {
    trackPointer(event->position());
    QAbstractButton::mouseMoveEvent(event);
}

void SkinnedButtonBase::enterEvent(QEnterEvent* event) {
    trackPointer(event->position());
    QAbstractButton::enterEvent(event);
}

void SkinnedButtonBase::leaveEvent(QEvent* event) {
    // The pointer can leave the widget without a last move outside _tRect, so the exit is reported
    // here. The flag prevents a second mouseExited() when a move has already reported it.
    if (pointerInRect_) {
        pointerInRect_ = false;
        mouseExited();
    }
    QAbstractButton::leaveEvent(event);
}

void SkinnedButtonBase::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    frameChanged();
}

void SkinnedButtonBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Accepting keeps the other buttons' presses from travelling on to the parent widget.
        event->accept();
        return;
    }
    pressed(event, 1);
}

// Qt delivers the second press of a quick pair as a double click. Sending it through pressed() as
// well lets that press show the pressed look and lead to its own clicked().
void SkinnedButtonBase::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    pressed(event, 2);
}

void SkinnedButtonBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    released(event);
}

void SkinnedButtonBase::pressed(QMouseEvent* event, int) {
    if (state == 4 || _minout == 0) {
        event->accept();  // ignored, and not handed to the parent either
        return;
    }
    state = 2;
    update();
    QAbstractButton::mousePressEvent(event);
}

void SkinnedButtonBase::released(QMouseEvent* event) {
    // The look changes before clicked() is emitted, so an action may set its own state.
    if (state != 4) {
        state = _minout == 1 ? 3 : 0;
        update();
    }
    // Passed on in state 4 too, so Qt can end a press it has begun. After a press that pressed()
    // ignored, Qt's button is not down and no clicked() follows.
    QAbstractButton::mouseReleaseEvent(event);
}

}  // namespace kit
