#pragma once
// Gives a borderless window the outline of what it draws (its rounded picture, a balloon with
// its arrow), so the corners outside the picture are not part of the window. A shaped window
// shows the desktop through its corners without a compositing window manager; with one the
// window's translucent background does the same. Main thread only.

#include <QWidget>

namespace kit {

class WindowShape {
public:
    // Alpha at or above which a drawn pixel belongs to the window.
    static constexpr int kOpaqueAlpha = 128;

    // Shapes the window to its drawing as it is now (call again after the drawing changes its
    // outline); a window that draws nothing keeps its full rectangle.
    static void fitToDrawing(QWidget* window);
};

}  // namespace kit
