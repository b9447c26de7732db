/*
 * Places a panel beside its owner, and moves a window by watching its mouse events through a
 * filter that lets them all pass on.
 */
#include "kit/FloatingPanel.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

namespace kit {

QPoint floatingPanelPosition(const QRect& ownerGlobal, const QSize& panelSize,
                             const QRect& screenGlobal) {
    // Added up by hand because QRect::bottom() is y + height - 1, one pixel short of the edge.
    const int ownerBottom = ownerGlobal.y() + ownerGlobal.height();
    const int screenBottom = screenGlobal.y() + screenGlobal.height();
    // An owner at x 100 with a panel 150 wide gives -50, which a screen starting at 0 raises to 0.
    const int x = std::max(ownerGlobal.x() - panelSize.width(), screenGlobal.x());
    const int bottom = std::min(ownerBottom, screenBottom);
    return QPoint(x, bottom - panelSize.height());
}

TitleStripDrag::TitleStripDrag(QWidget* window, const QRect& titleStrip)
    : QObject(window), window_(window), strip_(titleStrip) {
    window->installEventFilter(this);
}

bool TitleStripDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_.data()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && strip_.contains(mouse->position().toPoint())) {
                armed_ = true;
                lastGlobal_ = mouse->globalPosition().toPoint();
            }
            break;
        }
        case QEvent::MouseMove: {
            if (!armed_) {
                break;
            }
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint global = mouse->globalPosition().toPoint();
            // Global positions are used because local ones shift as the window itself moves.
            window_->move(window_->pos() + (global - lastGlobal_));
            lastGlobal_ = global;
            break;
        }
        case QEvent::MouseButtonRelease:
            armed_ = false;
            break;
        default:
            break;
    }
    // False lets the window still handle the event.
    return false;
}

}  // namespace kit
