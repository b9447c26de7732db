#pragma once
// The browser's vertical scroller, drawn from the skin: a black slot with the slot image scaled
// into it, and the knob image stretched to the knob's height by three slices (top and bottom
// thirds kept, the middle third stretched). It tells its delegate when the user lets go of the
// knob. Qt coordinates, origin top left. Main thread only.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QScrollBar>

class MyImageScrollerDelegate;

class MyImageScroller : public QScrollBar {
    Q_OBJECT

public:
    explicit MyImageScroller(QWidget* parent = nullptr);

    void setDelegate(MyImageScrollerDelegate* delegate);
    MyImageScrollerDelegate* delegate() const;

    // The knob and slot rectangles in the scroller's coordinates.
    QRect knobRect() const;
    QRect knobSlotRect() const;
    // The image stretched to height by three slices; none when both height and width are 0.
    static QImage resizeImageHeight(const QImage& image, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawKnobSlotInRect(QPainter& painter, const QRect& rect);
    void drawKnob(QPainter& painter);

    QImage knob_;
    QImage slot_;
    MyImageScrollerDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateGuarded_ = false;
};
