#include "renderer/BufferControl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/GlContext.h"
#include "platform/Log.h"
#include "renderer/GlUtils.h"

namespace renderer {

namespace {
constexpr const char* kTag = "BufferControl";
}  // namespace

BufferControl::~BufferControl() {
    if (context_ == nullptr) {
        return;
    }
    cleanUpTextures();
    glDeleteRenderbuffers(1, &depthStencil_);
    GlUtils::checkGlError(kTag, "glDeleteRenderbuffers");
    const GLuint textures[3] = {outputTexture_, inputTexture_, workTexture_};
    glDeleteTextures(3, textures);
    GlUtils::checkGlError(kTag, "glDeleteTextures");
    const GLuint framebuffers[2] = {outputFbo_, workFbo_};
    glDeleteFramebuffers(2, framebuffers);
    GlUtils::checkGlError(kTag, "glDeleteFramebuffers");
}

bool BufferControl::createBuffer(platform::GlContext* context) {
    scale_ = 1.0f;
    if (context == nullptr) {
        platform::Log::line("BufferControl : no GL context to create buffers on");
        return false;
    }
    context_ = context;
    setupBuffers();
    return true;
}

void BufferControl::setupBuffers() {
    GLuint framebuffers[2] = {};
    glGenFramebuffers(2, framebuffers);
    outputFbo_ = framebuffers[0];
    workFbo_ = framebuffers[1];
    GLuint textures[3] = {};
    glGenTextures(3, textures);
    outputTexture_ = textures[0];
    inputTexture_ = textures[1];
    workTexture_ = textures[2];
    glGenRenderbuffers(1, &depthStencil_);
    GlUtils::checkGlError(kTag, "setupBuffers");
}

void BufferControl::setLinearClamp() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void BufferControl::uploadBgra(int x, int width, int height, const uint8_t* data, bool allocate,
                               int storageWidth) {
    if (allocate) {
        static constexpr GLint kBgra[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, kBgra);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, storageWidth, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     x == 0 && storageWidth == width ? data : nullptr);
        if (x == 0 && storageWidth == width) {
            return;
        }
    }
    if (data != nullptr) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data);
    }
}

bool BufferControl::checkComplete() {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        platform::Log::format("Failed to make complete framebuffer object %x", status);
        GlUtils::noteFailure();
        return false;
    }
    return true;
}

void BufferControl::createDepthBuffer(int width, int height) {
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GlUtils::checkGlError(kTag, "createDepthBuffer");
}

bool BufferControl::outputTargetHasSize(int width, int height) const {
    if (outputTexture_ == 0 || depthStencil_ == 0) {
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, outputTexture_);
    GLint w = 0;
    GLint h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    GLint previousRb = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRb);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    GLint dw = 0;
    GLint dh = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &dw);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &dh);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRb));
    return w == width && h == height && dw == width && dh == height;
}

void BufferControl::setOutputTexture(int width, int height, bool rebuild) {
    glBindTexture(GL_TEXTURE_2D, outputTexture_);
    if (rebuild) {
        setLinearClamp();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        GLuint fbo = outputFbo_;
        glDeleteFramebuffers(1, &fbo);
        glGenFramebuffers(1, &fbo);
        outputFbo_ = fbo;
        glBindFramebuffer(GL_FRAMEBUFFER, outputFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTexture_,
                               0);
        createDepthBuffer(width, height);
        checkComplete();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, outputFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTexture_,
                               0);
        checkComplete();
    }
    GlUtils::checkGlError(kTag, "setOutputTexture");
}

void BufferControl::setOutputTexture(int id, int width, int height, bool depth, bool rebuild) {
    uint32_t& fbo = id == 2 ? workFbo_ : outputFbo_;
    const uint32_t texture = id == 2 ? workTexture_ : outputTexture_;
    if (rebuild) {
        GLuint name = fbo;
        glDeleteFramebuffers(1, &name);
        glGenFramebuffers(1, &name);
        fbo = name;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glBindTexture(GL_TEXTURE_2D, texture);
        setLinearClamp();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        if (depth) {
            createDepthBuffer(width, height);
        }
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }
    checkComplete();
    GlUtils::checkGlError(kTag, "setOutputTexture(id)");
}

void BufferControl::setFramebufferTexture() {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, workTexture_, 0);
    GlUtils::checkGlError(kTag, "setFramebufferTexture");
}

bool BufferControl::bindWorkTexture(int id, int width, int height, bool allocate) {
    if (id != 1 && id != 2) {
        platform::Log::line("Invaild Tex ID !!");
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, id == 2 ? workTexture_ : outputTexture_);
    if (allocate) {
        setLinearClamp();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    GlUtils::checkGlError(kTag, "bindWorkTexture");
    return true;
}

void BufferControl::bindTextureBuffer(int id) {
    uint32_t texture = 0;
    switch (id) {
        case 0:
            texture = inputTexture_;
            break;
        case 1:
            texture = outputTexture_;
            break;
        case 2:
            texture = workTexture_;
            break;
        default:
            platform::Log::line("Invaild Tex ID !!");
            return;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    setLinearClamp();
}

bool BufferControl::bindSourceTexture() {
    if (inputTexture_ == 0) {
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, inputTexture_);
    return true;
}

// There is no texture cache to fail here: an upload needs only the renderer's context to be the
// current one.
bool BufferControl::uploadAllowed() {
    if (context_ == nullptr || platform::GlContext::current() != context_) {
        platform::Log::line("No video texture cache");
        return false;
    }
    return true;
}

bool BufferControl::getRGBTexture(const uint8_t* data, int width, int height) {
    glEnable(GL_DEPTH_TEST);
    if (data == nullptr) {
        return true;
    }
    if (!uploadAllowed()) {
        return false;
    }
    if (width <= 0 || height <= 0) {
        return true;
    }
    cleanUpTextures();
    glBindTexture(GL_TEXTURE_2D, inputTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const bool allocate = width != inputWidth_ || height != inputHeight_;
    uploadBgra(0, width, height, data, allocate, width);
    inputWidth_ = width;
    inputHeight_ = height;
    setLinearClamp();
    GlUtils::checkGlError(kTag, "glTexImage2D(input)");
    return true;
}

bool BufferControl::getRGBTexture(const uint8_t* left, const uint8_t* right, int width,
                                  int height) {
    glEnable(GL_DEPTH_TEST);
    if (!uploadAllowed()) {
        return false;
    }
    if ((left == nullptr && right == nullptr) || width <= 0 || height <= 0) {
        return true;
    }
    cleanUpTextures();
    glBindTexture(GL_TEXTURE_2D, inputTexture_);
    const bool allocate = inputWidth_ != 2 * width || inputHeight_ != height;
    inputWidth_ = 2 * width;
    inputHeight_ = height;
    setLinearClamp();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    uploadBgra(0, width, height, left, allocate, 2 * width);
    uploadBgra(width, width, height, right, false, 2 * width);
    GlUtils::checkGlError(kTag, "glTexSubImage2D(pair)");
    return true;
}

bool BufferControl::getStitchTexture(const uint8_t* data, int width, int height) {
    glEnable(GL_DEPTH_TEST);
    if (data == nullptr) {
        return true;
    }
    if (!uploadAllowed()) {
        return false;
    }
    if (width <= 0 || height <= 0) {
        return false;
    }
    cleanUpTextures();
    // Texture 2 stays the same object: the work framebuffer has it attached, and a new name
    // would leave later shader-stitched frames drawing into an orphan.
    if (workTexture_ == 0) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        workTexture_ = texture;
    }
    glBindTexture(GL_TEXTURE_2D, workTexture_);
    GLint currentWidth = 0;
    GLint currentHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &currentWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &currentHeight);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (currentWidth == width && currentHeight == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, data);
    }
    setLinearClamp();
    GlUtils::checkGlError(kTag, "glTexImage2D(stitch)");
    return true;
}

void BufferControl::presentRenderBuffer() {
    if (!viewStopped_) {
        glFlush();
    }
}

int BufferControl::getWidth() {
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    queriedWidth_ = width;
    return queriedWidth_;
}

int BufferControl::getHeight() {
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    queriedHeight_ = height;
    return queriedHeight_;
}

uint32_t BufferControl::defaultFramebuffer() {
    platform::GlContext* current = platform::GlContext::current();
    return current != nullptr ? current->drawableFramebuffer() : 0;
}

void BufferControl::bindDefaultFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
}

}  // namespace renderer
