#pragma once
// The one place the shell handles its frameless main window: full screen with "will" reported
// before the change is asked for and "did" once the window's state has changed, minimising,
// moving by pointer deltas (X11 and offscreen) or by the compositor (Wayland), and the minimum
// size. Qt has no will/did pair of its own, so this adapter makes them. Main thread only.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include "shell/WindowAdapterDelegate.h"

namespace shell {

class WindowAdapter : public QObject {
public:
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 600;

    WindowAdapter(QWidget* window, WindowAdapterDelegate* delegate);

    // The size a resize request gets: each side raised to the minimum.
    static QSize windowWillResizeToSize(QSize asked);
    void resizeTo(QSize asked);

    bool isFullScreen() const { return full_; }
    void toggleFullScreen();
    void minimize();
    // Adds a pointer delta to the window's position.
    void moveBy(QPointF delta);
    // On Wayland the compositor moves the window for the press that just happened: true then,
    // and the deltas of the drag are to be ignored.
    bool startSystemMove();
    // The window's frame in global coordinates.
    QRectF frame() const;
    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    WindowAdapterDelegate* delegate_;
    bool full_ = false;
};

}  // namespace shell
