#pragma once
// What the pop-up menus share (the balloon, the Stitch page's File menu): the panel hides when
// the application is deactivated, and closing in full screen only hides it (alpha 0, background
// hidden) so it can come back over the full-screen window. Main thread only.

#include <QObject>
#include <QWidget>

#include <functional>

namespace kit {

// Hides the panel whenever the application stops being active (for as long as the panel lives).
void hideMenuOnDeactivation(QWidget* panel);
// Runs `close` when Escape is pressed in any of the program's windows while the panel shows
// (the menu itself seldom has the keyboard: the window under it keeps it), for as long as
// `context` lives.
void closeMenuOnEscape(QWidget* panel, QObject* context, std::function<void()> close);
// Closes the panel, or in full screen only hides it together with its background.
void closeMenuPanel(QWidget* panel, QWidget* background, bool fullscreen);

}  // namespace kit
