#pragma once
// Where the program's dialogs and boxes stand: centred over their owner's frame, which is the
// main window's (or an area inside it, such as the page a question is about). Frames are Qt
// global coordinates (top left). Pure functions but for windowFrameOf, which reads a widget.

#include <QRectF>
#include <QSizeF>

class QWidget;

namespace kit {

// A frame of `size` whose centre is the owner frame's centre.
QRectF centredOver(const QRectF& owner, const QSizeF& size);

// The frame of the window that holds `widget` (the main window for a page and its controls), or
// an empty frame without a widget.
QRectF windowFrameOf(const QWidget* widget);

// The window a dialog opened now is owned by: the active window while it is shown, else none.
// The window system reports a new active window in its own time, so the active one can be a
// window already hidden and on its way out (the splash as the main window shows); a dialog it
// owned would go with it while still running.
QWidget* dialogOwner();

}  // namespace kit
