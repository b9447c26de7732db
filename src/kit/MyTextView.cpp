/*
 * Keeps a label's text and style and paints them in layers: background, frame, text, then the
 * rule. The text setters resolve the font into resolvedFont_, which the measuring methods read, so
 * they must run before a measurement means anything. shownFont fits that font to the current
 * width, and textRect and paintEvent both use it, so box and glyphs agree.
 */
#include "kit/MyTextView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "kit/MyFont.h"
#include "kit/MyLayout.h"
#include "kit/TitleFit.h"

namespace kit {

MyTextView::MyTextView(QWidget* parent) : QWidget(parent) {
    awakeFromNib();
}

void MyTextView::awakeFromNib() {
    _textstr.clear();
    _font.clear();
    _fsize = 0.0;
    _color.reset();
    _alim = 1;
    _hasline = false;
    _hasFrame = false;
    _hasBG = false;
    _colorBG.reset();
    _rotate = 0.0f;
    _hasFringe = false;
    _colorFringe.reset();
}

void MyTextView::setFrame(const QRectF& frame) {
    setGeometry(MyLayout::toWidgetRect(frame));
}

void MyTextView::setMyTextViewFontFontsizeColor(const QString& text, const QString& fontName,
                                                double fontSize, const QColor& colour) {
    _font = fontName;
    _fsize = fontSize;
    _color = colour;
    resolvedFont_ = MyFont::fontForName(fontName, fontSize);
    _textstr = text;
    update();
}

double MyTextView::setMyTextViewText(const QString& text) {
    resolvedFont_ = MyFont::fontForName(_font, _fsize);
    _textstr = text;
    update();
    // This is the width in the full-size font, so it can exceed the label's width even though the
    // painted text is fitted.
    return textSize().width();
}

void MyTextView::setHasBGCol(bool on, const QColor& colour) {
    _hasBG = on;
    _colorBG = colour;
}

void MyTextView::setFringeCol(bool on, const std::optional<QColor>& colour) {
    _hasFringe = on;
    _colorFringe = on ? colour : std::nullopt;
}

QSizeF MyTextView::textSize() const {
    if (_textstr.isEmpty()) {
        return QSizeF(0, 0);
    }
    const QFontMetricsF metrics(resolvedFont_);
    return QSizeF(metrics.horizontalAdvance(_textstr), metrics.height());
}

double MyTextView::textBottomFromBottom() const {
    return (height() - textSize().height() + 4) / 2;
}

QFont MyTextView::shownFont() const {
    // The outlined text starts 3 points in.
    return TitleFit::fitted(resolvedFont_, _textstr, width() - (_hasFringe ? 6 : 0));
}

// In a label 100 wide, text 40 wide starts at x 30 for code 1, at 60 for code 2 and at 0
// otherwise.
QRectF MyTextView::textRect() const {
    const QFontMetricsF metrics(shownFont());
    const QSizeF size = _textstr.isEmpty()
                            ? QSizeF(0, 0)
                            : QSizeF(metrics.horizontalAdvance(_textstr), metrics.height());
    double x = 0;
    if (_alim == 1) {
        x = (width() - size.width()) / 2;
    } else if (_alim == 2) {
        x = width() - size.width();
    }
    // Turns the bottom-up offset into a top edge. With height 30 and text height 16 the offset is
    // 9 and the top is 5, which is 2 above true centring.
    const double top = height() - (height() - size.height() + 4) / 2 - size.height();
    return QRectF(QPointF(x, top), size);
}

void MyTextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(0, 0, width(), height());
    if (_hasBG && _colorBG) {
        painter.fillRect(bounds, *_colorBG);
    }
    if (_hasFrame) {
        painter.setPen(QPen(QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f), 1.0));
        painter.setBrush(Qt::NoBrush);
        // The half-point inset centres the 1-wide pen inside the border pixels; on the edge itself
        // half of the line would be clipped.
        painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (_textstr.isEmpty()) {
        return;
    }
    const QRectF box = textRect();
    const QFont font = shownFont();
    const QColor colour = _color.value_or(QColor(Qt::black));
    // Counter-clockwise on screen for positive degrees.
    const QPointF centre(static_cast<float>(box.center().x()),
                         static_cast<float>(box.center().y()));
    // Turns about the centre of the text box, not of the label. Qt's positive angles run
    // clockwise, hence the minus sign. The background and frame are already painted and stay
    // upright, while the rule below turns with the text.
    painter.translate(centre);
    painter.rotate(-_rotate);
    painter.translate(-centre);
    if (_hasFringe && _colorFringe) {
        const QFontMetricsF metrics(font);
        const double shift = _alim == 2 ? 4.0 : 0.0;
        // addText takes a baseline, so the descent is added to keep the lowest glyph parts 3 above
        // the label's bottom edge.
        const QPointF baseline(box.x() + 3 - shift, height() - (3 + metrics.descent()));
        QPainterPath path;
        path.addText(baseline, font, _textstr);
        QPen pen(*_colorFringe, 3.0);
        pen.setJoinStyle(Qt::RoundJoin);
        // The outline goes first: the fill then covers the inner half of the 3-wide stroke and
        // leaves 1.5 showing around the glyphs.
        painter.strokePath(path, pen);
        painter.fillPath(path, colour);
    } else {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, _textstr);
    }
    if (_hasline) {
        // Counted from the left edge, as for left-aligned text: with width 200 and text 60 the
        // rule runs from 65 for 135, ending at the right edge.
        const double start = box.width() + 5;
        const double length = width() - box.width() - 5;
        const double middle = height() / 2.0;
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(start, middle + 1, length, 1),
                         QColor::fromRgbF(0.85f, 0.85f, 0.85f));
        painter.fillRect(QRectF(start, middle + 2, length, 1), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    }
}

}  // namespace kit
