#pragma once
// The renderer's GL textures and framebuffers: texture 0 takes each input frame, texture 1 is the
// output target (with a 24-bit depth, 8-bit stencil buffer) that is read back and shown, and
// texture 2 is the work target of the two-lens views. It uploads frames and knows whether a frame
// may reach the drawable (the view flag). One set per renderer, shared by the expanders it builds.
// Thread rule: one thread at a time, with the renderer's main context current.

#include <cstdint>

#include "platform/GlObjects.h"

namespace platform {
class GlContext;
}

namespace renderer {

class BufferControl {
public:
    BufferControl() = default;
    virtual ~BufferControl();
    BufferControl(const BufferControl&) = delete;
    BufferControl& operator=(const BufferControl&) = delete;

    // Keeps the context and creates the GL names; false without a usable context.
    bool createBuffer(platform::GlContext* context);
    void setupBuffers();

    void setOutputTexture(int width, int height, bool rebuild);
    void createDepthBuffer(int width, int height);
    // id 2: the work target; any other id: the output target.
    void setOutputTexture(int id, int width, int height, bool depth, bool rebuild);
    void setFramebufferTexture();
    bool bindWorkTexture(int id, int width, int height, bool allocate);
    void bindTextureBuffer(int id);
    bool bindSourceTexture();

    // Uploads a packed BGRA frame into the input texture; null keeps the previous frame.
    bool getRGBTexture(const uint8_t* data, int width, int height);
    // Two frames side by side in one texture twice as wide.
    bool getRGBTexture(const uint8_t* left, const uint8_t* right, int width, int height);
    bool getStitchTexture(const uint8_t* data, int width, int height);

    void presentRenderBuffer();
    int getWidth();
    int getHeight();
    void startView() { viewStopped_ = false; }
    void stopView() { viewStopped_ = true; }
    // True while the view is stopped (frames stay off screen).
    bool getViewFlg() const { return viewStopped_; }
    void cleanUpTextures() {}

    // The framebuffer that stands for the window surface: the current context's drawable.
    static void bindDefaultFramebuffer();
    static uint32_t defaultFramebuffer();

    // Whether the output target's colour texture and depth-stencil storage both have this size
    // (asked of GL, as other expanders share them).
    bool outputTargetHasSize(int width, int height) const;
    uint32_t outputFramebuffer() const { return outputFbo_.get(); }
    uint32_t workFramebuffer() const { return workFbo_.get(); }
    uint32_t inputTexture() const { return inputTexture_.get(); }
    uint32_t outputTexture() const { return outputTexture_.get(); }
    uint32_t workTexture() const { return workTexture_.get(); }
    platform::GlContext* context() const { return context_; }

private:
    bool uploadAllowed();
    static void setLinearClamp();
    // The host's BGRA bytes go into the input texture as they are (the driver copies that layout
    // without converting it) and the texture's swizzle hands them to the shaders as RGBA.
    static void uploadBgra(int x, int width, int height, const uint8_t* data, bool allocate,
                           int storageWidth);
    static bool checkComplete();

    float scale_ = 0.0f;
    platform::GlContext* context_ = nullptr;
    // Owners: each name goes with the buffers, the context that made it current then.
    platform::GlFramebuffer outputFbo_;
    platform::GlFramebuffer workFbo_;
    platform::GlRenderbuffer depthStencil_;
    platform::GlTexture inputTexture_;
    platform::GlTexture outputTexture_;
    platform::GlTexture workTexture_;
    int inputWidth_ = 0;  // the input texture's storage size, to update in place
    int inputHeight_ = 0;
    int queriedWidth_ = 0;
    int queriedHeight_ = 0;
    bool viewStopped_ = false;
};

}  // namespace renderer
