#pragma once
// Told by the source pane when the user asks to align the two clips by their sound. Main thread.

namespace kit {
class MyButton;
}

namespace workspace {

class StitchSourceWindow;

class StitchSourceWindowDelegate {
public:
    virtual ~StitchSourceWindowDelegate() = default;
    virtual void StitchSourceWindowOnBtnAudio(StitchSourceWindow* pane, kit::MyButton* sender) {
        (void)pane;
        (void)sender;
    }
};

}  // namespace workspace
