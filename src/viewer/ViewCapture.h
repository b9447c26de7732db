#pragma once
// The owner of a working copy of the renderer's current view record (a capture), which gestures
// change and hand back: taken, refreshed and released through the renderer's calls, released at
// the latest when the owner goes.
// Thread rule: used under the view's lock, like the renderer it belongs to.

#include "renderer/ocvr.h"
#include "viewer/OcvrApi.h"

namespace viewer {

class ViewCapture {
public:
    explicit ViewCapture(const OcvrApi& api) : api_(api) {}
    ~ViewCapture() { release(); }
    ViewCapture(const ViewCapture&) = delete;
    ViewCapture& operator=(const ViewCapture&) = delete;

    bool held() const { return capture_ != nullptr; }
    ptzr_params_t* get() const { return capture_; }
    // A fresh copy of the current view record; any copy held before is released first.
    ptzr_params_t* take(ocvr_handle_t* handle);
    // Takes a copy only when none is held.
    ptzr_params_t* takeIfNone(ocvr_handle_t* handle);
    void update(ocvr_handle_t* handle) const;
    void release();

private:
    const OcvrApi& api_;
    ptzr_params_t* capture_ = nullptr;
};

}  // namespace viewer
