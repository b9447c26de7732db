#pragma once
// What the browser's scroller tells its owner: the user let go of the knob.
// Thread rule: main thread only.

class MyImageScroller;

class MyImageScrollerDelegate {
public:
    virtual ~MyImageScrollerDelegate() = default;
    virtual void scrollerDidEndTracking(MyImageScroller*) {}
};
