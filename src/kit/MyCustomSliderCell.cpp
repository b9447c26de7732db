/*
 * Paints a QSlider by hand: the whole track, a filled part over it that follows the value, and a
 * knob picture placed where the style puts its handle. QSlider keeps the value and the input
 * handling. Colours and knob are chosen from the enabled state at each paint, so nothing has to be
 * swapped when the slider is disabled.
 */
#include "kit/MyCustomSliderCell.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

#include "kit/KitImageNames.h"
#include "kit/KitImages.h"

namespace kit {
namespace {

constexpr double kTrackHeight = 2.0;
constexpr double kTrackInset = 4.0;  // the track runs 4 points in from each end

}  // namespace

MyCustomSliderCell::MyCustomSliderCell(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    awakeFromNib();
}

void MyCustomSliderCell::awakeFromNib() {
    colLeft.reset();
    colRight.reset();
    _imageKnob = KitImages::load(kImageKnob);
    _imageKnobLock = KitImages::load(kImageKnobLock);
    update();
}

void MyCustomSliderCell::setColorLeftRight(const QColor& left, const QColor& right) {
    colLeft = left;
    colRight = right;
    update();
}

double MyCustomSliderCell::fraction() const {
    // Widened to double before subtracting, since a range from a large negative to a large
    // positive int would overflow.
    const double range = static_cast<double>(maximum()) - minimum();
    if (range <= 0) {
        return 0.0;
    }
    return (static_cast<double>(value()) - minimum()) / range;
}

double MyCustomSliderCell::filledLength() const {
    // The value itself is tested, not its place in the range. From -10 to 10 at width 108, value 5
    // fills 0.75 of 100, or 75, while value 0 fills nothing although its fraction is 0.5.
    if (value() <= 0) {
        return 0.0;
    }
    return fraction() * (width() - 2 * kTrackInset);
}

QColor MyCustomSliderCell::trackColour() const {
    if (colLeft && isEnabled()) {
        return *colLeft;
    }
    return QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f);
}

QColor MyCustomSliderCell::filledColour() const {
    if (colRight && isEnabled()) {
        return *colRight;
    }
    // While disabled both colours end up as the same grey, so the filled part no longer stands
    // out.
    return trackColour();
}

QPixmap MyCustomSliderCell::knobImage() const {
    return isEnabled() ? _imageKnob : _imageKnobLock;
}

QRectF MyCustomSliderCell::trackRect() const {
    return QRectF(kTrackInset, (height() - kTrackHeight) / 2, width() - 2 * kTrackInset,
                  kTrackHeight);
}

void MyCustomSliderCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    QPainterPath whole;
    whole.addRoundedRect(track, 2, 2);
    painter.fillPath(whole, trackColour());
    if (value() > 0) {
        QPainterPath filled;
        filled.addRoundedRect(QRectF(track.x(), track.y(), filledLength(), kTrackHeight), 2, 2);
        painter.fillPath(filled, filledColour());
    }

    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPixmap image = knobImage();
    if (image.isNull()) {
        // Asking for the handle alone keeps the style from drawing its own groove over the track
        // painted above.
        option.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
        return;
    }
    const QSizeF imageSize = image.deviceIndependentSize();
    // Centred across the handle, with the height capped at the handle's: a picture 16 high on a
    // handle 12 high is squeezed to 12, its width unchanged.
    const QRectF destination(knob.x() + (knob.width() - imageSize.width()) / 2, knob.y(),
                             imageSize.width(),
                             std::min<double>(knob.height(), imageSize.height()));
    // The knob image is drawn without regard to the flipped view, that is mirrored vertically.
    painter.save();
    // Mirrors about the picture's own middle, so it stays in place: with top 4 and height 10 the
    // shift is 18, which sends 4 to 14 and 14 to 4.
    painter.translate(0, destination.y() * 2 + destination.height());
    painter.scale(1, -1);
    painter.drawPixmap(destination, image, QRectF(QPointF(0, 0), imageSize));
    painter.restore();
}

}  // namespace kit
