#pragma once
// What the application delegate asks of the stitching page ("StitchWindow"). Main thread only.

#include "shell/ModePage.h"

namespace media {
class MyAVPlayer;
}

namespace shell {

class StitchPage : public ModePage {
public:
    virtual void setPlayer(media::MyAVPlayer* player) { (void)player; }
    // Leaves the open work, asking first whether to save it; false when a save failed, which
    // keeps the application running.
    virtual bool onBtnExit() { return true; }
};

}  // namespace shell
