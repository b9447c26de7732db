#pragma once
// What the application delegate asks of the single-file viewer page ("ViewerWindow"). Main
// thread only.

#include "shell/ModePage.h"

namespace media {
class MyAVPlayer;
}

namespace shell {

class ViewerPage : public ModePage {
public:
    virtual void setPlayer(media::MyAVPlayer* player) { (void)player; }
    // A file was opened in slot 0: the trim range becomes the whole file.
    virtual void notifyOpenFile() {}
};

}  // namespace shell
