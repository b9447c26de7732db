/*
 * Creates OpenGL contexts that need no window, all on one EGL display opened at first use, and
 * draws into a framebuffer object in place of a window surface. Scope is the usual way in: it
 * locks a context, makes it current, and puts back the thread's earlier context before unlocking.
 * A thread-local pointer remembers which GlContext the thread has current, and it is checked
 * against EGL's own answer because other code can switch contexts too. The drawable's methods work
 * on whatever context is current, so they need a Scope or makeCurrent() first.
 */
#include "platform/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/Log.h"

namespace platform {

namespace {

// Belongs to one thread, as the current context does in EGL, so it needs no lock.
thread_local GlContext* tCurrent = nullptr;

// eglGetError() reports on the thread's latest EGL call and resets the error, so this must run
// directly after the call that failed.
std::string eglErrorText(const char* call) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", call,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

// The display comes from the thread's current binding, so a thread with no context makes no EGL
// change and only has its pointer cleared.
void releaseCurrent() {
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    tCurrent = nullptr;
}

// Keeps the loaded DRI drivers mapped after the display is terminated: what a driver keeps for
// the life of the process stays reachable from its globals (no false leak at exit), and stacks
// through it stay readable in reports.
void keepDriversLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The suffix is seven characters long; the size test keeps the subtraction from
            // wrapping round on shorter names. Returning 0 below lets the walk go on to the next
            // library.
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.size() > 7 && name.substr(name.size() - 7) == "_dri.so") {
                // Takes no new reference that would need closing: only marks the loaded
                // library as never unloaded.
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

// The surfaceless display is opened once and kept for the life of the process: terminating it
// earlier would pull the ground from under contexts other threads still hold. It is terminated
// when the process exits, before the exit handlers that run later (the leak checker's among
// them): that ends and joins the driver's threads (rasterizer, shader queues), which would
// otherwise still run while the process ends.
struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string error;

    SharedDisplay() = default;
    SharedDisplay(const SharedDisplay&) = delete;
    SharedDisplay& operator=(const SharedDisplay&) = delete;
    // Empties the source, so that destroying the moved-from object does not terminate the display
    // the new one holds.
    SharedDisplay(SharedDisplay&& other) noexcept
        : display(std::exchange(other.display, EGL_NO_DISPLAY)), error(std::move(other.error)) {}
    ~SharedDisplay() {
        if (display != EGL_NO_DISPLAY) {
            // EGL puts off freeing a context that is still current, so this thread lets go of its
            // own before the display is terminated.
            releaseCurrent();
            eglTerminate(display);
            eglReleaseThread();
        }
    }
};

const SharedDisplay& sharedDisplay() {
    // A local static is initialized once even when threads race to it. A failure is kept as well:
    // later calls get the same error text and EGL is not tried again.
    static const SharedDisplay shared = [] {
        SharedDisplay result;
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (clientExtensions == nullptr ||
            std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr) {
            result.error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
            return result;
        }
        EGLDisplay display =
            eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) {
            result.error = eglErrorText("eglGetPlatformDisplay");
            return result;
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
            result.error = eglErrorText("eglInitialize");
            return result;
        }
        // The drivers are mapped by now, since eglInitialize() loads them; an earlier walk could
        // miss them.
        keepDriversLoaded();
        result.display = display;
        return result;
    }();
    return shared;
}

// Returns a null pointer so that each failing step in create() can log, report and leave in one
// statement.
std::unique_ptr<GlContext> fail(std::string message, std::string* error) {
    Log::format("GlContext : %s", message.c_str());
    if (error != nullptr) {
        *error = std::move(message);
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::create(const Options& options, std::string* error) {
    const SharedDisplay& shared = sharedDisplay();
    if (shared.display == EGL_NO_DISPLAY) {
        return fail(shared.error, error);
    }
    const char* extensions = eglQueryString(shared.display, EGL_EXTENSIONS);
    if (extensions == nullptr ||
        std::strstr(extensions, "EGL_KHR_surfaceless_context") == nullptr) {
        return fail("EGL display cannot make a context current without a surface", error);
    }
    // The bound API is a per-thread setting in EGL, so it is set on each creation rather than once
    // with the display.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        return fail(eglErrorText("eglBindAPI(EGL_OPENGL_API)"), error);
    }

    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(shared.display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
        configCount < 1) {
        // Drawing goes to a framebuffer object, so a context without a configuration will do when
        // the display supports that. The extension string is known to be non-null from the test
        // above.
        if (std::strstr(extensions, "EGL_KHR_no_config_context") == nullptr) {
            return fail("EGL offers no desktop OpenGL configuration", error);
        }
        config = EGL_NO_CONFIG_KHR;
    }

    std::vector<EGLint> attributes = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT};
    // Without a requested version the list holds only the profile. A request for 3.3 inserts major
    // 3 and minor 3 before the EGL_NONE that ends the list.
    if (options.majorVersion > 0) {
        attributes.insert(attributes.end(), {EGL_CONTEXT_MAJOR_VERSION, options.majorVersion,
                                             EGL_CONTEXT_MINOR_VERSION, options.minorVersion});
    }
    attributes.push_back(EGL_NONE);
    EGLContext share = options.shareWith != nullptr ? options.shareWith->context_ : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(shared.display, config, share, attributes.data());
    if (context == EGL_NO_CONTEXT) {
        return fail(eglErrorText("eglCreateContext"), error);
    }

    // From here the object owns the EGL context, so a failed return below destroys it. Scope is
    // declared after it and therefore ends first, restoring and unlocking while the context still
    // exists.
    std::unique_ptr<GlContext> result(new GlContext(shared.display, context));
    Scope scope(*result);
    if (!scope.ok()) {
        return fail("the new context cannot be made current", error);
    }
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    result->version_ = version != nullptr ? version : "";
    result->renderer_ = renderer != nullptr ? renderer : "";
    return result;
}

GlContext::GlContext(void* display, void* context) : display_(display), context_(context) {}

GlContext::~GlContext() {
    // Framebuffer and renderbuffer names can only be deleted with their context current, hence the
    // Scope, which then puts back what the thread had.
    if (drawableFbo_ != 0) {
        Scope scope(*this);
        if (scope.ok()) {
            deleteDrawable();
        }
    }
    // EGL only marks a current context for deletion, so it is released first; this also keeps
    // tCurrent from pointing at a destroyed object.
    if (tCurrent == this || eglGetCurrentContext() == context_) {
        releaseCurrent();
    }
    eglDestroyContext(display_, context_);
}

bool GlContext::makeCurrent() {
    // With no surface bound, framebuffer 0 has no storage, so drawing needs the drawable or
    // another framebuffer object. On failure tCurrent is left as it was.
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE) {
        Log::format("GlContext : %s", eglErrorText("eglMakeCurrent").c_str());
        return false;
    }
    tCurrent = this;
    return true;
}

GlContext* GlContext::current() {
    // A context made current behind our back (or released) is not ours to report.
    if (tCurrent != nullptr && eglGetCurrentContext() != tCurrent->context_) {
        tCurrent = nullptr;
    }
    return tCurrent;
}

void GlContext::clearCurrent() {
    releaseCurrent();
}

// The initializers read this thread's EGL state before the lock is taken and before anything is
// switched. savedContext_ is null when the earlier context was not made current through this
// class.
GlContext::Scope::Scope(GlContext& context)
    : context_(context),
      savedContext_(GlContext::current()),
      savedEglDisplay_(eglGetCurrentDisplay()),
      savedEglContext_(eglGetCurrentContext()),
      savedEglDraw_(eglGetCurrentSurface(EGL_DRAW)),
      savedEglRead_(eglGetCurrentSurface(EGL_READ)) {
    context_.lock();
    // A nested Scope on the same context skips the switch, and its destructor then leaves the
    // context current for the outer one. The recursive mutex lets the second lock through.
    ok_ = savedEglContext_ == context_.context_ ? true : context_.makeCurrent();
    if (ok_) {
        tCurrent = &context_;
    }
}

GlContext::Scope::~Scope() {
    if (savedEglContext_ != context_.context_) {
        if (savedEglContext_ != EGL_NO_CONTEXT) {
            if (eglMakeCurrent(savedEglDisplay_, savedEglDraw_, savedEglRead_, savedEglContext_) !=
                EGL_TRUE) {
                Log::format("GlContext : %s", eglErrorText("restoring eglMakeCurrent").c_str());
            }
            // Null for a foreign context, so current() does not claim it as one of ours.
            tCurrent = savedContext_;
        } else {
            releaseCurrent();
        }
    }
    context_.unlock();
}

// Also clears up a half-built drawable, so each name is tested by itself. The zeroed names and
// size make the next setDrawableSize() build afresh.
void GlContext::deleteDrawable() {
    if (drawableFbo_ != 0) {
        glDeleteFramebuffers(1, &drawableFbo_);
    }
    if (drawableColor_ != 0) {
        glDeleteRenderbuffers(1, &drawableColor_);
    }
    if (drawableDepthStencil_ != 0) {
        glDeleteRenderbuffers(1, &drawableDepthStencil_);
    }
    drawableFbo_ = drawableColor_ = drawableDepthStencil_ = 0;
    drawableWidth_ = drawableHeight_ = 0;
}

Status GlContext::setDrawableSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return Status::Error("drawable size must be positive");
    }
    // The limit is checked before the old drawable is deleted, so a refused size leaves the old
    // one usable.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        return Status::Error("drawable size exceeds GL_MAX_RENDERBUFFER_SIZE");
    }
    // The same size keeps the pixels and touches neither the binding nor the viewport; use
    // bindDrawable() to be sure it is bound.
    if (width == drawableWidth_ && height == drawableHeight_ && drawableFbo_ != 0) {
        return Status::Ok();
    }
    deleteDrawable();
    // GL keeps errors until they are read. Clearing old ones makes the check after the build speak
    // only for these calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenRenderbuffers(1, &drawableColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, drawableColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &drawableDepthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, drawableDepthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &drawableFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawableFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              drawableColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              drawableDepthStencil_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const GLenum glError = glGetError();
    // Both results count: running out of memory for the storage shows as a GL error. The old
    // drawable is already gone here, so after a failure there is none.
    if (status != GL_FRAMEBUFFER_COMPLETE || glError != GL_NO_ERROR) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        deleteDrawable();
        char text[96];
        std::snprintf(text, sizeof text, "drawable framebuffer incomplete (status 0x%04x, 0x%04x)",
                      status, glError);
        Log::format("GlContext : %s", text);
        return Status::Error(text);
    }
    drawableWidth_ = width;
    drawableHeight_ = height;
    // The new framebuffer stays bound with the viewport covering it, ready for drawing.
    glViewport(0, 0, width, height);
    return Status::Ok();
}

void GlContext::bindDrawable() {
    glBindFramebuffer(GL_FRAMEBUFFER, drawableFbo_);
}

Status GlContext::readDrawable(std::vector<uint8_t>& rgba) {
    if (drawableFbo_ == 0) {
        return Status::Error("no drawable");
    }
    // Widened before multiplying, so large sizes do not overflow int. A 1920 by 1080 drawable
    // takes 8,294,400 bytes.
    rgba.resize(static_cast<size_t>(drawableWidth_) * static_cast<size_t>(drawableHeight_) * 4);
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawableFbo_);
    // Rows must be packed without padding to fit the buffer: at width 3 a row is 12 bytes, which
    // an alignment of 8 would stretch to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, drawableWidth_, drawableHeight_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    return glGetError() == GL_NO_ERROR ? Status::Ok() : Status::Error("glReadPixels failed");
}

void GlContext::present() {
    // Hands the queued commands to the driver without waiting for them to complete. The callback
    // then runs on this same thread; with none set, the flush is all that happens.
    glFlush();
    if (presentCallback_) {
        presentCallback_(*this);
    }
}

}  // namespace platform
