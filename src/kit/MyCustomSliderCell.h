#pragma once
// The plain horizontal slider of the effect dialogs: a thin rounded track in two colours and an
// image knob ("Bar.png", or "Bar_lock.png" while disabled). An empty range (maximum equal to
// minimum) draws no filled part. Main thread only.

#include <QColor>
#include <QPixmap>
#include <QSlider>

#include <optional>

namespace kit {

class MyCustomSliderCell : public QSlider {
    Q_OBJECT

public:
    explicit MyCustomSliderCell(QWidget* parent);
    // Clears both colours and loads the two knob images.
    void awakeFromNib();

    void setColorLeftRight(const QColor& left, const QColor& right);
    bool isFlipped() const { return true; }

    // The value's fraction of the range; 0 for an empty range.
    double fraction() const;
    // The length of the filled part of the track; 0 when the value is not above zero.
    double filledLength() const;
    // The colour of the whole track and of the filled part as they would be drawn now.
    QColor trackColour() const;
    QColor filledColour() const;
    // The knob image in use; null means the style's own knob is drawn.
    QPixmap knobImage() const;

    std::optional<QColor> colLeft;
    std::optional<QColor> colRight;
    QPixmap _imageKnob;
    QPixmap _imageKnobLock;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF trackRect() const;
};

}  // namespace kit
