#pragma once
// A mode page as the application delegate drives it: the pane contract (identifier, view on
// first access) and the calls the delegate sends every page that has them. Each operation has
// an empty default, so a page implements only what it answers to. Main thread only.

#include <QString>

#include "kit/AppDelegateSeam.h"

namespace shell {

class ModePage : public kit::ShellPane {
public:
    // Re-places the page's controls; playerOnly is the player-only layout.
    virtual void changeLayout(bool playerOnly) { (void)playerOnly; }
    virtual void setFullscreen(bool full) { (void)full; }
    // The main window moved.
    virtual void moveWindow() {}
    // The user pressed outside the page's pop-ups (on the title or tab bar).
    virtual void mouseDownInOtherRect() {}
};

}  // namespace shell
