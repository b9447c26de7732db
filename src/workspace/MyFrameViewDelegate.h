#pragma once
// Told by an exact-frame strip about picks and centre moves. Main thread only.

#include <cstdint>

namespace workspace {

class MyFrameView;

class MyFrameViewDelegate {
public:
    virtual ~MyFrameViewDelegate() = default;
    virtual void frameViewDidSelectedFrame(MyFrameView* view, int64_t frame) {
        (void)view;
        (void)frame;
    }
    virtual void frameViewDidScrollFrame(MyFrameView* view, int64_t centerFrame) {
        (void)view;
        (void)centerFrame;
    }
};

}  // namespace workspace
