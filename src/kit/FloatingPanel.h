#pragma once
// Placement and moving of the floating panels that stand left of their owner window (the control
// panel, the effect and white-balance dialogs). All coordinates are Qt global ones (top left).
// Main thread only.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace kit {

// Top-left corner of a panel of `panelSize` beside `ownerGlobal`: its right edge on the owner's
// left edge, its bottom level with the owner's bottom; then kept right of the screen's left edge
// and above the screen's bottom edge.
QPoint floatingPanelPosition(const QRect& ownerGlobal, const QSize& panelSize,
                             const QRect& screenGlobal);

// Lets the user move a frameless top-level window by its title strip: a press inside
// `titleStrip` (window-local coordinates) arms the drag, each move while armed moves the window by
// the mouse's global movement since the last event, the release disarms it. A press elsewhere
// leaves the armed state as it was. Works through an event filter on the window, so presses the
// window's children ignore reach it too; presses taken by a child (a button) never arm it.
class TitleStripDrag : public QObject {
    Q_OBJECT

public:
    TitleStripDrag(QWidget* window, const QRect& titleStrip);

    bool isArmed() const { return armed_; }
    const QRect& titleStrip() const { return strip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QRect strip_;
    bool armed_ = false;
    QPoint lastGlobal_;
};

}  // namespace kit
