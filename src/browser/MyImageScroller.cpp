/*
 * Paints a vertical scroll bar from two skin images and reports the end of a knob drag to a
 * delegate. paintEvent lays down the slot first and the knob over it. Both take their geometry
 * from the widget style, so the painted parts sit where Qt handles the mouse. The knob appears
 * only while there is a range to scroll.
 */
#include "browser/MyImageScroller.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include "browser/MyImageScrollerDelegate.h"
#include "kit/KitImages.h"

namespace {

constexpr const char* kKnobImage = "SliderBar.png";
constexpr const char* kSlotImage = "ScrollBar.png";

}  // namespace

MyImageScroller::MyImageScroller(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent),
      knob_(kit::KitImages::load(kKnobImage).toImage()),
      slot_(kit::KitImages::load(kSlotImage).toImage()) {
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        if (MyImageScrollerDelegate* d = delegate()) {
            d->scrollerDidEndTracking(this);
        }
    });
}

// A delegate that is also a QObject is tracked through the QPointer, and delegateGuarded_
// remembers that it was. After such a delegate is destroyed, delegate() returns null instead of
// the stale raw pointer. Other delegates cannot be tracked: they must outlive the scroller or be
// replaced here first.
void MyImageScroller::setDelegate(MyImageScrollerDelegate* delegate) {
    delegate_ = delegate;
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    delegateGuarded_ = delegateObject_ != nullptr;
}

MyImageScrollerDelegate* MyImageScroller::delegate() const {
    return delegateGuarded_ && !delegateObject_ ? nullptr : delegate_;
}

QRect MyImageScroller::knobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

QRect MyImageScroller::knobSlotRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
}

QImage MyImageScroller::resizeImageHeight(const QImage& image, int height) {
    const int w = image.width();
    if (height == 0 && w == 0) {
        return {};
    }
    QImage out(w, height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Traced with a knob image 30 rows high and height 100: s is 10, the bottom slice lands on
    // rows 90 to 99, the top one on 0 to 9, and the middle one starts at row 9 with 82 rows,
    // ending on row 90. The one-row overlap leaves no gap at the seams.
    const int s = image.height() / 3;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Top-left coordinates: the image's bottom third goes to the bottom, its top third to the
    // top, and the middle third, drawn last, over the rest with one row more on either side.
    p.drawImage(QRect(0, height - s, w, s), image, QRect(0, image.height() - s, w, s));
    p.drawImage(QRect(0, 0, w, s), image, QRect(0, 0, w, s));
    p.drawImage(QRect(0, s - 1, w, height - 2 * s + 2), image,
                QRect(0, image.height() - 2 * s, w, s));
    return out;
}

void MyImageScroller::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawKnobSlotInRect(painter, rect());
    if (maximum() > minimum()) {
        drawKnob(painter);
    }
}

void MyImageScroller::drawKnobSlotInRect(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.fillRect(rect, Qt::black);
    painter.restore();
    if (maximum() <= minimum() || slot_.isNull()) {
        return;  // no knob: the slot stays black
    }
    const QRect s = knobSlotRect();
    const int w = slot_.width();
    // Only the height is scaled; the image keeps its own width and is centred, so a 15 wide groove
    // with a 12 wide image starts 1 pixel in.
    painter.drawImage(QRect(s.x() + (s.width() - w) / 2, s.y(), w, s.height()), slot_);
}

void MyImageScroller::drawKnob(QPainter& painter) {
    const QRect k = knobRect();
    const QImage stretched = resizeImageHeight(knob_, k.height());
    if (stretched.isNull()) {
        return;
    }
    const int w = knob_.width();
    painter.drawImage(QPointF(k.x() + (k.width() - w) * 0.5, k.y()), stretched);
}
