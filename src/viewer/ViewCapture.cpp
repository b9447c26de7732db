/*
 * Holds at most one capture: take empties the pointer first, so a get_capture call that writes
 * nothing makes it return null.
 */
#include "viewer/ViewCapture.h"

namespace viewer {

ptzr_params_t* ViewCapture::take(ocvr_handle_t* handle) {
    release();
    (void)api_.get_capture(handle, &capture_);
    return capture_;
}

ptzr_params_t* ViewCapture::takeIfNone(ocvr_handle_t* handle) {
    return held() ? capture_ : take(handle);
}

void ViewCapture::update(ocvr_handle_t* handle) const {
    (void)api_.update_capture(handle, capture_);
}

void ViewCapture::release() {
    if (capture_ != nullptr) {
        (void)api_.release_capture(&capture_);
        // Null marks it as released, so a second release does nothing.
        capture_ = nullptr;
    }
}

}  // namespace viewer
