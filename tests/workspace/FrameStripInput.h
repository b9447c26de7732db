#pragma once
// Pointer input for the strip's tests, as the application delivers it: to the widget under the
// pointer (a cell), passed on to its parents while they ignore it.

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include "../kit/KitTestSupport.h"
#include "workspace/MyFrameView.h"

namespace striptest {

// The cell nearest the middle of the strip (not a border line between two), and the pointer's
// point in its own coordinates; the viewport when no cell is there.
inline QWidget* widgetAt(const workspace::MyFrameView& view, QPoint* local) {
    QWidget* viewport = view.viewport();
    const QPoint middle = viewport->rect().center();
    for (int dx = 0; dx < 30; dx += 4) {
        const QPoint at = middle + QPoint(dx, 0);
        if (auto* cell = qobject_cast<workspace::MyFrameCell*>(viewport->childAt(at))) {
            *local = cell->mapFrom(viewport, at);
            return cell;
        }
    }
    *local = middle;
    return viewport;
}

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, w->mapToGlobal(QPointF(local)), button, buttons, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(w, &event);
}

// Wheel notches over the strip's middle cell; positive turns away from the user.
inline void wheel(const workspace::MyFrameView& view, int notches) {
    QPoint local;
    QWidget* target = widgetAt(view, &local);
    QWheelEvent event(local, target->mapToGlobal(QPointF(local)), QPoint(),
                      QPoint(0, notches * workspace::MyFrameView::kWheelNotch), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);  // only real wheel events go on to the parents
    // notify, not sendEvent: sendEvent makes every event a synthetic one
    QApplication::instance()->notify(target, &event);
}

// A press on the strip's middle cell, moves in `steps` equal steps of the pointer that add up to
// `pixels` after the first move (the strip counts from there), and the release. The pressed
// cell keeps the pointer, as it would with a real mouse, unless a load removed it.
inline void drag(const workspace::MyFrameView& view, int pixels, int steps = 3) {
    QPoint local;
    QPointer<QWidget> pressed = widgetAt(view, &local);
    const QPoint start = pressed->mapToGlobal(local);
    const auto deliver = [&](QEvent::Type type, QPoint global, Qt::MouseButton button,
                             Qt::MouseButtons buttons) {
        QWidget* to = pressed ? pressed.data() : view.viewport();
        sendMouse(to, type, to->mapFromGlobal(global), button, buttons);
    };
    deliver(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    const int sign = pixels < 0 ? -1 : 1;
    const QPoint first = start + QPoint(sign, 0);
    deliver(QEvent::MouseMove, first, Qt::NoButton, Qt::LeftButton);
    for (int k = 1; k <= steps; ++k) {
        deliver(QEvent::MouseMove, first + QPoint(pixels * k / steps, 0), Qt::NoButton,
                Qt::LeftButton);
    }
    deliver(QEvent::MouseButtonRelease, first + QPoint(pixels, 0), Qt::LeftButton, Qt::NoButton);
}

// A click on a cell: press and release at its centre.
inline void click(QWidget* cell) {
    const QPoint centre = cell->rect().center();
    sendMouse(cell, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    sendMouse(cell, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

}  // namespace striptest
