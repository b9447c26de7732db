#pragma once
// The renderer's GL textures and framebuffers: texture 0 takes each input frame, texture 1 is the
// output target (with a 24-bit depth, 8-bit stencil buffer) that is read back and shown, and
// texture 2 is the work target of the two-lens views. It uploads frames and knows whether a frame
// may reach the drawable (the view flag). A planar frame goes up as its planes: luma into texture
// 0, the chroma planes into two textures sampled on units 1 and 2, and the shader turns them into
// colours where it samples the frame. One set per renderer, shared by the expanders it builds.
// Thread rule: one thread at a time, with the renderer's main context current.

#include <cstdint>
#include <vector>

#include "platform/GlObjects.h"
#include "platform/YuvConversion.h"

namespace platform {
class GlContext;
class PixelBuffer;
}  // namespace platform

namespace renderer {

class ExpanderParam;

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

    static constexpr int kChromaUnitU = 1;
    static constexpr int kChromaUnitV = 2;

    // The store whose planar frames the uploads recognise by their bytes (see
    // ExpanderParam::planarFrame); null takes every frame as BGRA.
    void setFrameSource(const ExpanderParam* param) { frameSource_ = param; }
    // Uploads a packed BGRA frame into the input texture (or, for the bytes of a planar frame the
    // store keeps, its planes); null keeps the previous frame.
    bool getRGBTexture(const uint8_t* data, int width, int height);
    // Two frames side by side in one texture twice as wide (a planar one is converted here).
    bool getRGBTexture(const uint8_t* left, const uint8_t* right, int width, int height);
    // Whether the input texture holds a planar frame's luma.
    bool inputIsPlanar() const { return inputPlanar_; }
    // When the texture bound on unit 0 is the planar input: binds its chroma planes on their
    // units (in the current context) and answers true.
    bool bindPlanesIfSampled();
    // The planar input's conversion matrix (column-major 4x4).
    const float* yuvToRgb() const { return yuvToRgb_.m; }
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
    bool uploadPlanes(const platform::PixelBuffer& frame);
    // BGRA bytes for a frame: the bytes themselves, or a planar frame's conversion into scratch.
    const uint8_t* bgraOf(const uint8_t* data, std::vector<uint8_t>& scratch, int width,
                          int height) const;

    float scale_ = 0.0f;
    platform::GlContext* context_ = nullptr;
    // Owners: each name goes with the buffers, the context that made it current then.
    platform::GlFramebuffer outputFbo_;
    platform::GlFramebuffer workFbo_;
    platform::GlRenderbuffer depthStencil_;
    platform::GlTexture inputTexture_;
    platform::GlTexture outputTexture_;
    platform::GlTexture workTexture_;
    platform::GlTexture chroma_[2];
    const ExpanderParam* frameSource_ = nullptr;
    int inputWidth_ = 0;  // the input texture's storage size, to update in place
    int inputHeight_ = 0;
    bool inputPlanar_ = false;  // the input texture holds luma, chroma_ the chroma planes
    platform::YuvConversion::Matrix yuvToRgb_{};
    std::vector<uint8_t> pairScratch_[2];
    int queriedWidth_ = 0;
    int queriedHeight_ = 0;
    bool viewStopped_ = false;
};

}  // namespace renderer
