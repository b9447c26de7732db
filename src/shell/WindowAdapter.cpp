/*
 * Turns requests on the main window into Qt calls and the window's events into delegate reports. A
 * full-screen toggle or a move by deltas reports "will" before it touches the window; the matching
 * "did" comes from eventFilter() when Qt delivers the event. full_ holds the last state seen
 * there, so a change made by the window manager is reported too, as a "did" without a "will".
 */
#include "shell/WindowAdapter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace shell {

WindowAdapter::WindowAdapter(QWidget* window, WindowAdapterDelegate* delegate)
    : QObject(window), window_(window), delegate_(delegate) {
    window_->setMinimumSize(kMinWidth, kMinHeight);
    // Read before the filter goes in, so a window that is already full screen is not reported as
    // just entering it.
    full_ = window_->isFullScreen();
    window_->installEventFilter(this);
}

// Each side is raised on its own: 640 x 900 becomes 800 x 900.
QSize WindowAdapter::windowWillResizeToSize(QSize asked) {
    return QSize(std::max(asked.width(), kMinWidth), std::max(asked.height(), kMinHeight));
}

void WindowAdapter::resizeTo(QSize asked) {
    window_->resize(windowWillResizeToSize(asked));
}

void WindowAdapter::toggleFullScreen() {
    if (full_) {
        delegate_->windowWillExitFullScreen();
        window_->showNormal();
    } else {
        delegate_->windowWillEnterFullScreen();
        window_->showFullScreen();
    }
}

void WindowAdapter::minimize() {
    window_->showMinimized();
}

void WindowAdapter::moveBy(QPointF delta) {
    delegate_->windowWillMove();
    // toPoint() rounds each part of the delta: (2.6, -1.2) moves the window by (3, -1).
    window_->move(window_->pos() + delta.toPoint());
}

bool WindowAdapter::startSystemMove() {
    if (!QGuiApplication::platformName().startsWith("wayland")) {
        return false;
    }
    // The handle is null until the native window exists; the answer is then false.
    QWindow* handle = window_->windowHandle();
    return handle != nullptr && handle->startSystemMove();
}

QRectF WindowAdapter::frame() const {
    return QRectF(window_->frameGeometry());
}

bool WindowAdapter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::WindowStateChange: {
                const bool full = window_->isFullScreen();
                // Minimising and maximising also send this event; comparing with full_ lets only
                // full-screen changes through.
                if (full != full_) {
                    full_ = full;
                    if (full) {
                        delegate_->windowDidEnterFullScreen();
                    } else {
                        delegate_->windowDidExitFullScreen();
                    }
                }
                break;
            }
            case QEvent::Resize:
                delegate_->windowDidResize();
                break;
            case QEvent::Move:
                delegate_->windowDidMove();
                break;
            // Qt sends this once no modal window blocks the main window any longer.
            case QEvent::WindowUnblocked:
                delegate_->windowDidEndModalBoxes();
                break;
            default:
                break;
        }
    }
    // The base filter returns false, so the window still handles the events reported here.
    return QObject::eventFilter(watched, event);
}

}  // namespace shell
