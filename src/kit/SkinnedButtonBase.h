#pragma once
// What the program's skinned buttons share: the skin state (0 normal or unchecked, 1 selected or
// checked, 2 pressed, 3 hover, 4 disabled), the mouse-inside flag kept by a hover rectangle, the
// title with its font, colours, offsets and optional outline, and the drawing of one strip of a
// five-strip skin (state 0 at the top). Qt still tracks a press and emits clicked() on a release
// inside. The subclasses choose how hovering and pressing change the state. Main thread only.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

namespace kit {

class SkinnedButtonBase : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kStrips = 5;

    explicit SkinnedButtonBase(QWidget* parent);

    // The font the title is drawn in: a smaller size of the title's font when the title would
    // not fit the button's width otherwise.
    QFont titleFont() const;

    // The frame in points in the parent's coordinates, rounded once.
    virtual void setFrame(const QRectF& frame);

    // Makes the named image the skin, also when none is found (the skin is then cleared);
    // redraws and returns the image when found.
    QPixmap loadImage(const QString& name);
    void setMyCtrlText(const QString& title);
    // The platform's enable, then state 4 for false and 0 for true.
    void setEnabled(bool on);
    virtual void setBgState(int newState);
    int getBgState() const { return state; }
    // Unless disabled: hover look while the mouse is inside, else normal.
    void setMouseOn();
    void setOffSetX(int x) { _offsetX = x; }
    void setOffSetY(int y) { _offsetY = y; }
    void setFringeCol(bool on, const std::optional<QColor>& colour);
    // nil leaves the previous colour, as a null optional here.
    void setColorMouseOver(const std::optional<QColor>& colour);
    // Left or centred titles (anything but left centres).
    void setTitleAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    Qt::Alignment titleAlignment() const { return alignment_; }
    bool isFlipped() const { return true; }
    bool acceptsFirstMouse() const { return true; }

    const QRectF& hoverRect() const { return _tRect; }
    bool isMouseInside() const { return _minout != 0; }

    // The source rectangle (top-left image coordinates) of the strip for a state.
    static QRectF stripRect(const QSizeF& imageSize, const QSizeF& buttonSize, int state);

    QPixmap _imgWall;
    int _minout = 0;
    int state = 0;
    int _offsetX = 0;
    int _offsetY = 0;
    QString _btnstr;
    QString _font;
    double _fsize = 0.0;
    std::optional<QColor> _color;
    std::optional<QColor> _colorOver;
    bool _hasFringe = false;
    std::optional<QColor> _colorFringe;

protected:
    // Registers a new hover rectangle; the mouse counts as outside until it moves in.
    void setHoverRect(const QRectF& rect);
    // The awake-from-interface-file defaults shared by several buttons.
    void awakeCommon();

    // Entering and leaving the hover rectangle; the defaults follow the text and control
    // buttons: ignored only in state 4, entering gives the hover look.
    virtual void mouseEntered();
    virtual void mouseExited();
    // Called on every resize; the default makes the hover rectangle the bounds.
    virtual void frameChanged();

    QSizeF titleSize() const;
    void drawStrip(QPainter& painter, int stripState) const;
    // Draws the title plain (placed by offsets, alignment and the extra vertical space) or,
    // when allowed and set, outlined; the colour is chosen by the caller.
    struct TitlePlacement {
        double extraHeight = 4.0;
        bool useOffsets = true;
        bool allowOutline = true;
    };
    void drawTitle(QPainter& painter, const QColor& colour, const TitlePlacement& place) const;

    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A left press with its click count; the default is the pressed look, then Qt's press.
    virtual void pressed(QMouseEvent* event, int clickCount);
    virtual void released(QMouseEvent* event);

    QRectF _tRect;

private:
    void trackPointer(const QPointF& position);
    bool pointerInRect_ = false;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
};

}  // namespace kit
