/*
 * Makes the GL context, opens the renderer on it and closes the renderer again, with Lock as the
 * scope guard. createContext has to come before open, which hands over whatever context there is,
 * null included.
 */
#include "viewer/ViewRenderer.h"

#include <cstdint>
#include <string>
#include <utility>

#include "platform/Log.h"

namespace viewer {

// Keeps the context pointer it locked, so the destructor unlocks that same one; the context must
// outlive the lock.
ViewRenderer::Lock::Lock(const ViewRenderer& renderer) : context_(renderer.context_.get()) {
    if (context_ != nullptr) {
        context_->lock();
    }
}

ViewRenderer::Lock::~Lock() {
    if (context_ != nullptr) {
        context_->unlock();
    }
}

void ViewRenderer::createContext(std::function<void(platform::GlContext&)> present) {
    std::string error;
    context_ = platform::GlContext::create(&error);
    if (!context_) {
        platform::Log::format("StitchView : no GL context (%s); the view stays empty",
                              error.c_str());
    } else {
        context_->setPresentCallback(std::move(present));
    }
}

void ViewRenderer::open(int inputs) {
    handle_ = api_.open(context_.get(), inputs);
    // Without a context createContext has already logged the reason, so this failure is not logged
    // again.
    if (handle_ == nullptr && context_) {
        platform::Log::format(
            "StitchView : the renderer could not be opened; the view stays empty");
    }
}

void ViewRenderer::close() {
    if (handle_ != nullptr) {
        (void)api_.close(handle_);
        handle_ = nullptr;
    }
}

int ViewRenderer::mode() const {
    Lock lock(*this);
    int32_t mode = 0;
    (void)api_.get_mode(handle_, &mode);
    return mode;
}

}  // namespace viewer
