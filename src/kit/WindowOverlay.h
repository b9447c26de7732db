#pragma once
// A panel drawn inside its owner's window, over the window's content, and placed by frames in
// global (screen) coordinates: its translucent parts are blended by the window itself, so they
// look right without a compositing window manager. Without an owner it is a borderless window
// of its own. Main thread only.

#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace kit {

class WindowOverlay : public QWidget {
    Q_OBJECT

public:
    explicit WindowOverlay(QWidget* owner);

    // Places the panel on a frame in global coordinates, rounded once, above the window's other
    // content.
    void setFrame(const QRectF& frame);
    // Raises the panel above the window's content and gives it the keyboard.
    void makeKeyAndOrderFront();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kit
