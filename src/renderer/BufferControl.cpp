/*
 * Owns the GL textures, framebuffers and depth buffer that the expanders draw with. createBuffer
 * comes first, with the renderer's context current; uploads are refused while another context is.
 * A frame enters through getRGBTexture, as BGRA or as three planes, and lands in the input
 * texture. The passes then draw it into the output target or onto the current context's drawable.
 * The remembered input size and the planar flag tie the uploads together: they decide whether
 * storage can be reused.
 */
#include "renderer/BufferControl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "platform/GlContext.h"
#include "platform/Log.h"
#include "platform/PixelBuffer.h"
#include "renderer/ExpanderParam.h"
#include "renderer/GlUtils.h"

namespace renderer {

namespace {
constexpr const char* kTag = "BufferControl";
}  // namespace

// The owners delete the names; the expanders' owner makes the context current for it.
BufferControl::~BufferControl() = default;

bool BufferControl::createBuffer(platform::GlContext* context) {
    scale_ = 1.0f;
    if (context == nullptr) {
        platform::Log::line("BufferControl : no GL context to create buffers on");
        return false;
    }
    // Kept for uploadAllowed to compare with. Nothing here makes the context current, so the
    // caller must have done so before the objects are created.
    context_ = context;
    setupBuffers();
    return true;
}

// Creates names without storage; sizes arrive later with the first upload or rebuilt target.
void BufferControl::setupBuffers() {
    outputFbo_ = platform::GlFramebuffer::create();
    workFbo_ = platform::GlFramebuffer::create();
    outputTexture_ = platform::GlTexture::create();
    inputTexture_ = platform::GlTexture::create();
    workTexture_ = platform::GlTexture::create();
    depthStencil_ = platform::GlRenderbuffer::create();
    GlUtils::checkGlError(kTag, "setupBuffers");
}

void BufferControl::setLinearClamp() {
    // GL's default minifying filter expects mipmaps. These textures have level 0 alone and could
    // not be sampled without this setting, which applies to the texture bound at the moment.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void BufferControl::uploadBgra(int x, int width, int height, const uint8_t* data, bool allocate,
                               int storageWidth) {
    if (allocate) {
        // The bytes come blue first but are uploaded as RGBA, so red sits in the stored blue
        // channel. The swizzle exchanges the two when the shader samples, and no conversion of the
        // pixels is needed.
        static constexpr GLint kBgra[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, kBgra);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, storageWidth, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     x == 0 && storageWidth == width ? data : nullptr);
        // The allocation has already taken the data here. Storage wider than the image, as for a
        // pair, starts undefined and is filled by the partial upload below.
        if (x == 0 && storageWidth == width) {
            return;
        }
    }
    // Null data without an allocation leaves the old pixels in place.
    if (data != nullptr) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data);
    }
}

// A failure is logged and noted, but the setOutputTexture methods carry on with the framebuffer
// bound.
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
    // One buffer serves as both depth and stencil, attached to the framebuffer bound at the time.
    // Output and work targets share it, so new storage made for one also changes what the other
    // has attached.
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_.get());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil_.get());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil_.get());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GlUtils::checkGlError(kTag, "createDepthBuffer");
}

// Asks GL for the real sizes, since bindWorkTexture can also give the output texture new storage.
// Colour and depth must both match, and both bindings are put back afterwards so that the question
// changes nothing for the caller.
bool BufferControl::outputTargetHasSize(int width, int height) const {
    if (outputTexture_.get() == 0 || depthStencil_.get() == 0) {
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, outputTexture_.get());
    GLint w = 0;
    GLint h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    GLint previousRb = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRb);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_.get());
    GLint dw = 0;
    GLint dh = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &dw);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &dh);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRb));
    return w == width && h == height && dw == width && dh == height;
}

// Leaves the output texture and its framebuffer bound for drawing. A rebuild gives new storage
// with undefined contents, so the caller has to clear or cover it.
void BufferControl::setOutputTexture(int width, int height, bool rebuild) {
    glBindTexture(GL_TEXTURE_2D, outputTexture_.get());
    if (rebuild) {
        setLinearClamp();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        outputFbo_ = platform::GlFramebuffer::create();
        glBindFramebuffer(GL_FRAMEBUFFER, outputFbo_.get());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               outputTexture_.get(), 0);
        createDepthBuffer(width, height);
        checkComplete();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, outputFbo_.get());
        // Attached again even when reused, because setFramebufferTexture puts the work texture on
        // whichever framebuffer is bound.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               outputTexture_.get(), 0);
        checkComplete();
    }
    GlUtils::checkGlError(kTag, "setOutputTexture");
}

void BufferControl::setOutputTexture(int id, int width, int height, bool depth, bool rebuild) {
    // Id 2 means the work target; any other id falls to the output target.
    platform::GlFramebuffer& fbo = id == 2 ? workFbo_ : outputFbo_;
    const uint32_t texture = id == 2 ? workTexture_.get() : outputTexture_.get();
    if (rebuild) {
        fbo = platform::GlFramebuffer::create();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo.get());
        glBindTexture(GL_TEXTURE_2D, texture);
        setLinearClamp();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        if (depth) {
            createDepthBuffer(width, height);
        }
    } else {
        // Reuse binds the framebuffer alone. The texture binding stays as it was, and depth is not
        // considered, as it is added on a rebuild.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo.get());
    }
    checkComplete();
    GlUtils::checkGlError(kTag, "setOutputTexture(id)");
}

void BufferControl::setFramebufferTexture() {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, workTexture_.get(),
                           0);
    GlUtils::checkGlError(kTag, "setFramebufferTexture");
}

bool BufferControl::bindWorkTexture(int id, int width, int height, bool allocate) {
    // Here 1 is the output texture and 2 the work texture; other ids are refused before any
    // binding changes.
    if (id != 1 && id != 2) {
        platform::Log::line("Invaild Tex ID !!");
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, id == 2 ? workTexture_.get() : outputTexture_.get());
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
            texture = inputTexture_.get();
            break;
        case 1:
            texture = outputTexture_.get();
            break;
        case 2:
            texture = workTexture_.get();
            break;
        default:
            // An unknown id leaves the former texture bound and its parameters untouched.
            platform::Log::line("Invaild Tex ID !!");
            return;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    setLinearClamp();
}

bool BufferControl::bindSourceTexture() {
    if (inputTexture_.get() == 0) {
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, inputTexture_.get());
    return true;
}

// There is no texture cache to fail here: an upload needs only the renderer's context to be the
// current one.
bool BufferControl::uploadAllowed() {
    // While a side view has its own context current, its upload is refused here and it draws the
    // frame that the shared input texture already holds.
    if (context_ == nullptr || platform::GlContext::current() != context_) {
        platform::Log::line("No video texture cache");
        return false;
    }
    return true;
}

// Returns false just when the upload is refused. A null frame or an empty size counts as success
// and leaves the last picture in the texture.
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
    // The data pointer serves as a key: the frame source answers with the planar frame behind it,
    // or null for plain BGRA.
    if (const platform::PixelBuffer* planar =
            frameSource_ != nullptr ? frameSource_->planarFrame(data) : nullptr) {
        if (planar->width() == width && planar->height() == height) {
            return uploadPlanes(*planar);
        }
    }
    glBindTexture(GL_TEXTURE_2D, inputTexture_.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // After a planar frame the texture holds one channel without the swizzle, so it needs new
    // storage even at the same size.
    const bool allocate = width != inputWidth_ || height != inputHeight_ || inputPlanar_;
    uploadBgra(0, width, height, data, allocate, width);
    inputWidth_ = width;
    inputHeight_ = height;
    inputPlanar_ = false;
    setLinearClamp();
    GlUtils::checkGlError(kTag, "glTexImage2D(input)");
    return true;
}

// Each plane goes up as one-byte samples from the frame's own rows; the luma texture reads as
// it is (no swizzle), the shader takes its red channel.
bool BufferControl::uploadPlanes(const platform::PixelBuffer& frame) {
    const bool allocate =
        !inputPlanar_ || frame.width() != inputWidth_ || frame.height() != inputHeight_;
    if (!chroma_[0] || !chroma_[1]) {
        chroma_[0] = platform::GlTexture::create();
        chroma_[1] = platform::GlTexture::create();
    }
    // Rows of one-byte samples need not be multiples of four: with alignment 4, GL would step 1924
    // bytes for a row of 1922 and shear the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint32_t textures[3] = {inputTexture_.get(), chroma_[0].get(), chroma_[1].get()};
    for (int plane = 0; plane < 3; ++plane) {
        glBindTexture(GL_TEXTURE_2D, textures[plane]);
        // GL counts the row length in pixels, which equals bytes here because a sample is one
        // byte. This skips any padding at the end of the frame's rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(frame.bytesPerRowOfPlane(plane)));
        const int w = frame.widthOfPlane(plane);
        const int h = frame.heightOfPlane(plane);
        if (allocate) {
            static constexpr GLint kIdentity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
            // The luma shares its texture with BGRA frames, whose swizzle would otherwise still be
            // in force.
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, kIdentity);
            // Chroma is kept at 16 bits: its filtered value is scaled up by as much as 2 on
            // its way to a colour, so 8-bit filtering would cost up to two levels.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, w, h, 0, GL_RED, GL_UNSIGNED_BYTE,
                         frame.planeBaseAddress(plane));
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE,
                            frame.planeBaseAddress(plane));
        }
        setLinearClamp();
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The passes find the luma where they find any input frame.
    glBindTexture(GL_TEXTURE_2D, inputTexture_.get());
    inputWidth_ = frame.width();
    inputHeight_ = frame.height();
    inputPlanar_ = true;
    // Renewed with the planes, so the conversion matches the matrix and range of the frame in the
    // textures.
    yuvToRgb_ = platform::YuvConversion::toRgb(frame.yuvMatrix(), frame.yuvRange());
    GlUtils::checkGlError(kTag, "glTexImage2D(planes)");
    return true;
}

// Adds the chroma textures for a draw that samples a planar input. It returns false if the input
// is BGRA or the draw reads another texture, such as the output in a display pass.
bool BufferControl::bindPlanesIfSampled() {
    if (!inputPlanar_) {
        return false;
    }
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The binding query refers to the active unit, so it says something about unit 0 just when
    // that unit is active.
    if (active != GL_TEXTURE0 || static_cast<GLuint>(bound) != inputTexture_.get()) {
        return false;
    }
    glActiveTexture(GL_TEXTURE0 + kChromaUnitU);
    glBindTexture(GL_TEXTURE_2D, chroma_[0].get());
    glActiveTexture(GL_TEXTURE0 + kChromaUnitV);
    glBindTexture(GL_TEXTURE_2D, chroma_[1].get());
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// Returns data itself for a BGRA frame, otherwise a pointer into scratch, which holds until
// scratch is changed again.
const uint8_t* BufferControl::bgraOf(const uint8_t* data, std::vector<uint8_t>& scratch, int width,
                                     int height) const {
    const platform::PixelBuffer* planar =
        frameSource_ != nullptr ? frameSource_->planarFrame(data) : nullptr;
    if (planar == nullptr) {
        return data;
    }
    const size_t stride = static_cast<size_t>(width) * 4;
    scratch.resize(stride * static_cast<size_t>(height));
    if (planar->width() != width || planar->height() != height ||
        !platform::YuvConversion::toBgra(*planar, scratch.data(), stride)) {
        // A frame of the wrong size or one that cannot be converted becomes zero bytes, so no
        // pixels of an earlier frame show.
        std::fill(scratch.begin(), scratch.end(), uint8_t{0});
    }
    return scratch.data();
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
    // The pair shares one BGRA texture: a planar frame among them is converted first.
    left = left != nullptr ? bgraOf(left, pairScratch_[0], width, height) : nullptr;
    // The second scratch buffer keeps this conversion from overwriting the left image before it is
    // uploaded.
    right = right != nullptr ? bgraOf(right, pairScratch_[1], width, height) : nullptr;
    glBindTexture(GL_TEXTURE_2D, inputTexture_.get());
    // Worked out before the members change. The pair lies side by side: two images 1920 wide need
    // storage 3840 wide, with the right one starting at x = 1920.
    const bool allocate = inputWidth_ != 2 * width || inputHeight_ != height || inputPlanar_;
    inputWidth_ = 2 * width;
    inputHeight_ = height;
    inputPlanar_ = false;
    setLinearClamp();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    uploadBgra(0, width, height, left, allocate, 2 * width);
    // Must not allocate: new storage would throw away the left half just uploaded.
    uploadBgra(width, width, height, right, false, 2 * width);
    GlUtils::checkGlError(kTag, "glTexSubImage2D(pair)");
    return true;
}

// Puts an already stitched picture into the work texture. Unlike getRGBTexture it returns false
// for an empty size.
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
    if (!workTexture_) {
        workTexture_ = platform::GlTexture::create();
    }
    glBindTexture(GL_TEXTURE_2D, workTexture_.get());
    GLint currentWidth = 0;
    GLint currentHeight = 0;
    // The size is asked of GL because the target methods can also give this texture new storage.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &currentWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &currentHeight);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (currentWidth == width && currentHeight == height) {
        // GL_BGRA lets GL sort the channels on upload, so this texture needs no swizzle.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, data);
    }
    setLinearClamp();
    GlUtils::checkGlError(kTag, "glTexImage2D(stitch)");
    return true;
}

// Just flushes the commands; the side views call their context's own present as well.
void BufferControl::presentRenderBuffer() {
    if (!viewStopped_) {
        glFlush();
    }
}

// Measures level 0 of whatever texture is bound, so the caller must bind the one it means;
// getHeight works the same way.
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
    // Follows the current context, so the same passes reach the main view or a side view. Without
    // a context the result is 0.
    return current != nullptr ? current->drawableFramebuffer() : 0;
}

void BufferControl::bindDefaultFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
}

}  // namespace renderer
