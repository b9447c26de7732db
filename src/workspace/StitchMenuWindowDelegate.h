#pragma once
// Told by the Stitch page's File menu which command was chosen (0 open files, 1 open project,
// 2 save project, 3 save project as, 4 exit); the menu does not read the answer. Main thread.

namespace workspace {

class StitchMenuWindowDelegate {
public:
    virtual ~StitchMenuWindowDelegate() = default;
    virtual bool clickedButtonInMenu(long tag) {
        (void)tag;
        return false;
    }
};

}  // namespace workspace
