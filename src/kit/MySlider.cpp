/*
 * Shows a slider as a stack of child views and turns mouse input into value changes. Values live
 * in values_ and frames in parts_; the geometry functions compute both, and applyFrames copies the
 * frames to the child views. A layout change runs layoutStep, which rebuilds parts_ and then
 * positions them. The value setters in the header only store, so setNeedsDisplay must follow for a
 * new value to show.
 */
#include "kit/MySlider.h"

#include <QMouseEvent>

namespace kit {

const MyLayoutItem tableDataMySlider[3] = {
    {"PT_PLAY_SeekBarKnob.png", 0, 0, 8, 16, 0, 0, 0, 0},
    {"PT_TRIM_Start.png", 0, 0, 8, 18, 0, 0, 0, 0},
    {"PT_TRIM_End.png", 0, 0, 8, 18, 0, 0, 0, 0},
};

namespace {

// Row numbers in tableDataMySlider; the order here must match the table.
enum Row { kRowKnob, kRowStartShade, kRowEndShade };

void placePart(MyCustomView* part, const QRectF& frame) {
    part->setGeometry(MyLayout::toWidgetRect(frame));
}

}  // namespace

// Qt stacks later siblings on top, so the order of the makePart calls is the drawing order.
MySlider::MySlider(QWidget* parent)
    : QWidget(parent), layout(MyLayout::createCount(tableDataMySlider, kTableRows)) {
    // Lowest first: tracking highlight, bar, played part, shades, handles, knob.
    _trackingImage = makePart(QColor::fromRgbF(0, 1, 0, 0.5));
    _rightImage = makePart(Qt::white);
    _leftImage = makePart(QColor::fromRgbF(0, 0.6, 1));
    _leftTrimImage = makePart(Qt::gray);
    _rightTrimImage = makePart(Qt::gray);
    _startImage = makePart(Qt::red);
    _endImage = makePart(Qt::red);
    _knobImage = makePart(Qt::blue);
    const QSizeF knobSize = layout->getFrameRect(kRowKnob).size();
    _knobImage->resize(knobSize.toSize());
    values_.doubleValue = values_.tempValue;
}

MyCustomView* MySlider::makePart(const QColor& colour) {
    auto* part = new MyCustomView(this);
    part->setBGFrame(false);
    part->setBGColor(colour);
    // Lets presses pass through to the slider, which does its own hit test on parts_.
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    part->show();
    return part;
}

// A part that has an image keeps its widget's present size; without one it takes the table's
// default size.
QSizeF MySlider::sizeOr(const MyCustomView* part, int row) const {
    if (!part->readImag().isNull()) {
        return part->size();
    }
    return layout->getFrameRect(row).size();
}

void MySlider::setFrame(const QRectF& frame) {
    _bgRect = frame;
    // Works from _bgRect, kept in doubles, so the parts are not laid out from the rounded widget
    // size.
    layoutStep();
    setGeometry(MyLayout::toWidgetRect(frame));
}

void MySlider::awakeFromNib() {
    layoutStep();
}

void MySlider::layoutStep() {
    // With an image loaded, the knob's widget size is read back, so the size given by
    // setMySliderKnob survives a new layout.
    const QSizeF knobSize = _knobImage->readImag().isNull() ? layout->getFrameRect(kRowKnob).size()
                                                            : QSizeF(_knobImage->size());
    parts_ = slider::layoutParts(_bgRect.size(), knobSize, sizeOr(_leftTrimImage, kRowStartShade),
                                 sizeOr(_rightTrimImage, kRowEndShade));
    setNeedsDisplay();
}

// Grows the height to what the parts need and lays out again through setFrame. fittedHeight never
// goes below the current height, so repeated calls do not shrink the slider.
void MySlider::calcLayout() {
    const double height = slider::fittedHeight(parts_, values_.hasTrim, _bgRect.height());
    setFrame(QRectF(_bgRect.topLeft(), QSizeF(_bgRect.width(), height)));
}

void MySlider::setEnabled(bool on) {
    _enable = on;
    calcLayout();
}

double MySlider::doubleValue() {
    // The stored result also matters for drawing: redrawPositions keeps the knob on it while the
    // raw value is less than half a step away.
    values_.doubleValue = slider::quantisedValue(values_);
    return values_.doubleValue;
}

void MySlider::setBGColorLeft(const QColor& colour) {
    _leftImage->setBGColor(colour);
    _leftImage->update();
}

bool MySlider::setMySliderKnob(const QString& imageName) {
    const QPixmap image = _knobImage->loadImage(imageName);
    if (!image.isNull()) {
        // Only the size changes here; applyFrames then resizes the widget, which layoutStep reads
        // at the next layout.
        parts_.knobImage.setSize(image.size());
        applyFrames();
    }
    return true;
}

bool MySlider::setMySliderTrimEnd(const QString& startImage, const QString& endImage) {
    // Trim must be switched on with setHasTrim before the handle images are set; otherwise nothing
    // is loaded.
    if (!values_.hasTrim) {
        return false;
    }
    const QPixmap start = _startImage->loadImage(startImage);
    if (!start.isNull()) {
        parts_.startImage.setSize(start.size());
    }
    const QPixmap end = _endImage->loadImage(endImage);
    if (!end.isNull()) {
        parts_.endImage.setSize(end.size());
    }
    applyFrames();
    return true;
}

MyCustomView* MySlider::addAutoMovePoint(double value) {
    auto* mark = new MyCustomView(this);
    mark->setBGFrame(false);
    mark->loadImage(kImageBookmark);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Uses the range and height of the present layout, so a mark stays where it is when the slider
    // is resized or its limits change.
    placePart(mark, slider::bookmarkFrame(value, values_, parts_.range, _bgRect.height()));
    mark->raise();
    // A child added to a parent that is already visible stays hidden until it is shown.
    mark->show();
    return mark;
}

MyCustomView* MySlider::addTrackAreaEnd(double start, double end) {
    auto* mark = new MyCustomView(this);
    mark->setBGFrame(false);
    mark->setBGColor(QColor::fromRgbF(1, 1, 0, 0.5));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    placePart(mark, slider::trackAreaFrame(start, end, values_, parts_.range, _bgRect.height()));
    // Goes beneath the bar and the other parts, while bookmarks are raised above them.
    mark->lower();
    mark->show();
    return mark;
}

void MySlider::setNeedsDisplay() {
    // This can change the values too: an empty or non-finite range resets the raw and the
    // quantised value to 0.
    slider::redrawPositions(values_, parts_);
    applyFrames();
    update();
}

void MySlider::applyFrames() {
    placePart(_trackingImage, parts_.trackingImage);
    placePart(_rightImage, parts_.rightImage);
    placePart(_leftImage, parts_.leftImage);
    placePart(_leftTrimImage, parts_.leftTrimImage);
    placePart(_rightTrimImage, parts_.rightTrimImage);
    placePart(_startImage, parts_.startImage);
    placePart(_endImage, parts_.endImage);
    placePart(_knobImage, parts_.knobImage);
    _startImage->setVisible(parts_.handlesShown);
    _endImage->setVisible(parts_.handlesShown);
    _trackingImage->setVisible(parts_.trackingShown);
}

void MySlider::setOffsetItem(double dx, int item) {
    const bool changed = slider::moveSliderPart(values_, dx, item, parts_.range.width());
    // Redraws before telling the delegate, so its callback finds the parts already in their new
    // places. The redraw happens even when the move does not count as a change.
    setNeedsDisplay();
    MySliderDelegate* d = delegate_.get();
    if (changed && d != nullptr) {
        d->mySliderDidChangeValue(this, item == kPartTrimStart || item == kPartTrimEnd ? 1 : 0);
    }
}

void MySlider::mousePressEvent(QMouseEvent* event) {
    if (!_enable) {
        return;
    }
    _mouseon = true;
    // Kept in the slider's own coordinates, which parts_ uses too. The drag distance uses global x
    // instead, so it stays right even if the slider itself moves during the drag.
    _initialLocation = event->position();
    lastMouseX_ = event->globalPosition().x();
    _item = slider::hitTest(_initialLocation, parts_, values_.hasTrim);
}

void MySlider::mouseMoveEvent(QMouseEvent* event) {
    if (!_enable || !_mouseon) {
        return;
    }
    const double x = event->globalPosition().x();
    const double dx = x - lastMouseX_;
    // Each move passes on only the distance since the last event; without this update earlier
    // distances would be added again.
    lastMouseX_ = x;
    setOffsetItem(dx, _item);
}

void MySlider::mouseReleaseEvent(QMouseEvent*) {
    if (!_enable || !_mouseon) {
        return;
    }
    // A click on the bar brings the knob's centre to the pressed point: pressed at x 150 with the
    // centre at 100, the value moves by 50 points' worth.
    if (_item == kPartBar) {
        const QRectF& knob = parts_.knobImage;
        setOffsetItem(_initialLocation.x() - (knob.x() + knob.width() / 2), kPartBar);
    }
    _mouseon = false;
    _item = kPartNone;
}

}  // namespace kit
