/*
 * Covers the owner's window as a child widget, or stands as a frameless window when there is no
 * owner.
 */
#include "kit/WindowOverlay.h"

#include "kit/MyLayout.h"

namespace kit {

WindowOverlay::WindowOverlay(QWidget* owner)
    : QWidget(owner != nullptr ? owner->window() : nullptr,
              owner != nullptr ? Qt::Widget : (Qt::Window | Qt::FramelessWindowHint)) {
    setAttribute(Qt::WA_TranslucentBackground, owner == nullptr);
    setAutoFillBackground(false);
    // Presses on the cover stay on it: nothing beneath takes them while a task runs.
    setAttribute(Qt::WA_NoMousePropagation);
    // An explicit hide keeps a child from appearing together with its parent window.
    hide();
}

void WindowOverlay::setFrame(const QRectF& frame) {
    const QRect global = MyLayout::toWidgetRect(frame);
    QWidget* window = parentWidget();
    // A child's geometry is relative to its parent: with the window at (100, 50), a frame at (150,
    // 80) lands at (50, 30).
    setGeometry(window != nullptr ? QRect(window->mapFromGlobal(global.topLeft()), global.size())
                                  : global);
    raise();
}

void WindowOverlay::makeKeyAndOrderFront() {
    raise();
    if (isWindow()) {
        activateWindow();
    }
    setFocus(Qt::OtherFocusReason);
}

void WindowOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Siblings may have been raised while this one was hidden.
    raise();
}

}  // namespace kit
