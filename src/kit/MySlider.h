#pragma once
// The program's own horizontal slider: a bar, a played part, a knob, optional trim handles with
// shades, a tracking highlight and marks, each a MyCustomView. It keeps a raw value and answers a
// quantised one; drags and clicks on the bar are reported to its delegate. The rules live in
// MySliderGeometry; this widget only applies the frames. Main thread only.

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>

#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MySliderDelegate.h"
#include "kit/MySliderGeometry.h"
#include "kit/WeakDelegate.h"

namespace kit {

// Default part sizes: knob, start shade, end shade.
extern const MyLayoutItem tableDataMySlider[3];

class MySlider : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTableRows = 3;
    static constexpr const char* kImageBookmark = "PT_SRCP_BOOKMARK.png";

    explicit MySlider(QWidget* parent);

    // Stores the frame (parent coordinates) and lays the parts out.
    void setFrame(const QRectF& frame);
    void awakeFromNib();
    // Turns mouse handling on or off and fits the height; the look stays the same.
    void setEnabled(bool on);
    bool isMouseEnabled() const { return _enable; }

    void setDoubleValue(double value) { values_.tempValue = value; }
    // The quantised value; also stored as the last quantised value.
    double doubleValue();
    double rawValue() const { return values_.tempValue; }
    void setMaxValue(double v) { values_.maxValue = v; }
    double maxValue() const { return values_.maxValue; }
    void setMinValue(double v) { values_.minValue = v; }
    double minValue() const { return values_.minValue; }
    void setTrimStart(double v) { values_.trimStart = v; }
    double trimStart() const { return values_.trimStart; }
    void setTrimEnd(double v) { values_.trimEnd = v; }
    double trimEnd() const { return values_.trimEnd; }
    void setHasTrim(bool on) { values_.hasTrim = on; }
    bool hasTrim() const { return values_.hasTrim; }
    void setScale(double step) { values_.scale = step; }
    double scale() const { return values_.scale; }
    void setTrackingStart(double v) { values_.trackingStart = v; }
    double trackingStart() const { return values_.trackingStart; }
    void setTrackingEnd(double v) { values_.trackingEnd = v; }
    double trackingEnd() const { return values_.trackingEnd; }

    void setDelegate(MySliderDelegate* delegate) { delegate_.set(delegate); }
    MySliderDelegate* delegate() const { return delegate_.get(); }

    void setBGColorLeft(const QColor& colour);
    bool setMySliderKnob(const QString& imageName);
    bool setMySliderTrimEnd(const QString& startImage, const QString& endImage);
    // Marks placed once; the caller keeps and removes them.
    MyCustomView* addAutoMovePoint(double value);
    MyCustomView* addTrackAreaEnd(double start, double end);
    MyCustomView* getTrackingItem() const { return _trackingImage; }

    // Positions the parts for the current values and repaints.
    void setNeedsDisplay();
    // Moves a part by dx points and tells the delegate when that counts as a change.
    void setOffsetItem(double dx, int item);

    const MySliderParts& parts() const { return parts_; }
    int pressedItem() const { return _item; }
    MyCustomView* knob() const { return _knobImage; }
    MyCustomView* startHandle() const { return _startImage; }
    MyCustomView* endHandle() const { return _endImage; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MyCustomView* makePart(const QColor& colour);
    void layoutStep();
    void calcLayout();
    void applyFrames();
    QSizeF sizeOr(const MyCustomView* part, int row) const;

    std::unique_ptr<MyLayout> layout;
    MyCustomView* _trackingImage = nullptr;
    MyCustomView* _rightImage = nullptr;
    MyCustomView* _leftImage = nullptr;
    MyCustomView* _leftTrimImage = nullptr;
    MyCustomView* _rightTrimImage = nullptr;
    MyCustomView* _startImage = nullptr;
    MyCustomView* _endImage = nullptr;
    MyCustomView* _knobImage = nullptr;
    bool _enable = false;
    bool _mouseon = false;
    int _item = kPartNone;
    QPointF _initialLocation;
    double lastMouseX_ = 0.0;
    QRectF _bgRect;
    MySliderValues values_;
    MySliderParts parts_;
    WeakDelegate<MySliderDelegate> delegate_;
};

}  // namespace kit
