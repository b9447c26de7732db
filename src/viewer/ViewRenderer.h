#pragma once
// The renderer a 360 view opens on a surfaceless GL context of its own, and the view's lock:
// the context's recursive lock, held for every call to the renderer (nothing to guard without a
// context). The view and each of its parts hold the renderer; what each keeps besides is its own.
// Thread rule: any thread, every renderer call under the lock; the context and the handle are
// made and closed by the view on its own thread.

#include <functional>
#include <memory>

#include "platform/GlContext.h"
#include "renderer/ocvr.h"
#include "viewer/OcvrApi.h"

namespace viewer {

class ViewRenderer {
public:
    explicit ViewRenderer(const OcvrApi& api) : api_(api) {}
    ViewRenderer(const ViewRenderer&) = delete;
    ViewRenderer& operator=(const ViewRenderer&) = delete;

    class Lock {
    public:
        explicit Lock(const ViewRenderer& renderer);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        platform::GlContext* context_;
    };

    // Makes the context with its present hook; without one (logged) the view stays empty.
    void createContext(std::function<void(platform::GlContext&)> present);
    // Under the lock: opens the renderer with that many inputs (a failure is logged), and closes
    // it.
    void open(int inputs);
    void close();

    const OcvrApi& api() const { return api_; }
    ocvr_handle_t* handle() const { return handle_; }
    platform::GlContext* context() const { return context_.get(); }
    // The renderer's expand mode.
    int mode() const;

private:
    const OcvrApi& api_;
    std::unique_ptr<platform::GlContext> context_;
    ocvr_handle_t* handle_ = nullptr;
};

}  // namespace viewer
