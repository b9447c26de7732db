#pragma once
// A desktop OpenGL compatibility context on EGL's surfaceless platform, standing in for the GL
// context of a view. Its optional drawable is a framebuffer (colour + depth/stencil) of a given
// size that plays the part of the window surface; present() hands it to the host's hook.
// Thread rule: lock()/unlock() are thread-safe and recursive; every other member is called by
// the thread that holds the lock with this context current (Scope does both).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace platform {

class GlContext {
public:
    struct Options {
        // 0, 0 asks for the highest compatibility version the driver offers.
        int majorVersion = 0;
        int minorVersion = 0;
        // Textures, buffers and programs are shared with this context (side views need it).
        const GlContext* shareWith = nullptr;
    };

    // Null when EGL or the driver cannot give a context; the reason is logged and put in error.
    static std::unique_ptr<GlContext> create(const Options& options, std::string* error = nullptr);
    static std::unique_ptr<GlContext> create(std::string* error = nullptr) {
        return create(Options{}, error);
    }

    // The context must not be current on another thread when it is destroyed.
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current on the calling thread (no window surface is bound).
    [[nodiscard]] bool makeCurrent();
    // The context made current on this thread through this class, or null.
    static GlContext* current();
    // Leaves the calling thread with no current context.
    static void clearCurrent();

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    // Saves the thread's current context, locks this one and makes it current; on leaving it
    // restores the saved context, then unlocks (so no other thread can find it still current).
    class Scope {
    public:
        explicit Scope(GlContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // False when this context could not be made current; draw nothing then.
        bool ok() const { return ok_; }

    private:
        GlContext& context_;
        GlContext* savedContext_;
        void* savedEglDisplay_;
        void* savedEglContext_;
        void* savedEglDraw_;
        void* savedEglRead_;
        bool ok_ = false;
    };

    // The drawable: (re)creates the framebuffer at the given size. Needs this context current.
    Status setDrawableSize(int width, int height);
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    // The framebuffer that stands for the window surface; 0 while there is no drawable.
    uint32_t drawableFramebuffer() const { return drawableFbo_; }
    // Binds the drawable's framebuffer (or framebuffer 0 without one).
    void bindDrawable();
    // Reads the drawable as rows of RGBA bytes, bottom row first (as glReadPixels gives them).
    Status readDrawable(std::vector<uint8_t>& rgba);

    // Called by present() with this context current; the host shows or copies the drawable.
    using PresentCallback = std::function<void(GlContext&)>;
    void setPresentCallback(PresentCallback callback) { presentCallback_ = std::move(callback); }
    // Finishes the frame's commands and calls the present hook.
    void present();

    const std::string& versionString() const { return version_; }
    const std::string& rendererString() const { return renderer_; }

private:
    GlContext(void* display, void* context);
    void deleteDrawable();

    void* const display_;  // EGLDisplay, shared by every context of the process
    void* const context_;  // EGLContext, owned
    std::recursive_mutex mutex_;

    // Owned by the thread that holds the lock.
    uint32_t drawableFbo_ = 0;
    uint32_t drawableColor_ = 0;
    uint32_t drawableDepthStencil_ = 0;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    PresentCallback presentCallback_;
    std::string version_;
    std::string renderer_;
};

}  // namespace platform
