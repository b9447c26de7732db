#pragma once
// What the main window's adapter reports, as a window delegate hears it. Every operation has an
// empty default. Main thread only.

namespace shell {

class WindowAdapterDelegate {
public:
    virtual ~WindowAdapterDelegate() = default;
    virtual void windowWillEnterFullScreen() {}
    virtual void windowDidEnterFullScreen() {}
    virtual void windowWillExitFullScreen() {}
    virtual void windowDidExitFullScreen() {}
    virtual void windowDidResize() {}
    virtual void windowWillMove() {}
    virtual void windowDidMove() {}
    // The last modal box over the window has gone.
    virtual void windowDidEndModalBoxes() {}
};

}  // namespace shell
