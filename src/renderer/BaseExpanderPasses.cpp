// The passes every expander draws with: vertex slots, the viewport rule, the mesh views' output
// pass and its pieces, the read-back and display passes, the stencil circle, guide lines, the
// overlay, the clear and the side views. The frame runner and the program are in
// BaseExpander.cpp.
#include "renderer/BaseExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "platform/GlContext.h"
#include "renderer/GlUtils.h"
#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

namespace {

// A zero crop scale (the store starts with a zero crop) counts as 1 in the viewport rule.
float cropScale(float value) {
    // SetViewPort divides by the result and compares it with 1.0f exactly, so turning zero into 1
    // avoids a division by zero and selects the branches for an uncropped picture.
    return value == 0.0f ? 1.0f : value;
}

// A tiny crop scale makes a huge size; converting a float beyond int's range is undefined.
int viewportInt(float value) {
    // A power of two, so the float holds it exactly. It lies far enough below int's maximum that
    // SetViewPort can subtract a clamped size from a view size without overflow.
    constexpr float kLimit = 1 << 28;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// Fills both arrays for a triangle fan: the centre first, then 65 rim points, three floats to a
// vertex, so 66 vertices and 198 floats. fx and fy squeeze the rim along an axis. The texture
// coordinates are the same for the whole fan because the stencil pass draws it as a flat shape.
void fanCircle(float radius, float fx, float fy, std::vector<float>* vertices,
               std::vector<float>* uvs) {
    // assign drops the previous circle but keeps the vectors' storage, so a new circle of the same
    // size needs no allocation.
    vertices->assign({0.0f, 0.0f, 0.0f});
    uvs->assign({0.5f, 0.5f, 0.0f});
    for (int i = 1; i <= 65; ++i) {
        // 64 steps of 5.625 degrees make 360, so i = 64 lands on angle 0 and i = 65, at 365.625,
        // repeats the first rim point. Without that last point the fan would lack one slice.
        const double angle = ZUBMath::toRadians(5.625 * i);
        vertices->insert(vertices->end(),
                         {static_cast<float>(std::cos(angle)) * radius * fx,
                          static_cast<float>(std::sin(angle)) * radius * fy, 0.0f});
        uvs->insert(uvs->end(), {0.5f, 0.5f, 0.0f});
    }
}

}  // namespace

// ---- passes

bool BaseExpander::useSlot(int slot, uint32_t count, const float* positions, const float* uvs) {
    // The attributes are pointed at the slot after both uploads have succeeded. On false they
    // still refer to whatever was set before, which is why callers test the result before drawing.
    if (!vbo_->setDataPoly(slot, count, positions) || !vbo_->setDataUv(slot, count, uvs)) {
        return false;
    }
    return vbo_->useData(slot, locations_[aPosition], locations_[aTextureCoord]);
}

// For meshes that stay the same between frames: a slot that reports holding this count and these
// arrays gets its attributes bound again without an upload. Otherwise the result is that of
// useSlot.
bool BaseExpander::useMeshSlot(int slot, uint32_t count, const float* positions, const float* uvs) {
    if (vbo_->holds(slot, count, positions, uvs)) {
        return vbo_->useData(slot, locations_[aPosition], locations_[aTextureCoord]);
    }
    return useSlot(slot, count, positions, uvs);
}

void BaseExpander::drawSideViews(unsigned char* input, void* ring, void* pano) {
    // Without a frame neither side view is touched, so both keep what they last showed. The
    // clearing branches in drawFrameRing and drawFramePano serve direct calls with a null frame.
    if (input == nullptr) {
        return;
    }
    if (param_->GetRingEnable()) {
        drawFrameRing(input, ring);
    }
    if (param_->GetPanoEnable()) {
        drawFramePano(input, pano);
    }
}

// Chooses the GL viewport. mode picks the layout (centred square, two stacked halves, four
// quarters or the full surface), sub picks the part of it and eye picks a half of that part. The
// base size is the output target's or the view's according to the FBO flag, so the flag must be
// set before this is called.
void BaseExpander::SetViewPort(int mode, int sub, int eye) {
    const bool fbo = param_->GetUsingFBO();
    const int w0 = fbo ? param_->outputWidth() : param_->viewWidthPixels();
    const int h0 = fbo ? param_->outputHeight() : param_->viewHeightPixels();
    const float cw = cropScale(param_->crop()[0]);
    const float ch = cropScale(param_->crop()[1]);
    const float fw = static_cast<float>(w0);
    const float fh = static_cast<float>(h0);
    int x = 0;
    int y = 0;
    int w = w0;
    int h = h0;
    if (mode == 0 || mode == 5) {
        // Uncropped, this is the largest centred square: 1920 x 1080 gives w = h = 1080 at x =
        // (1920 - 1080) >> 1 = 420. A portrait surface gets its margins below and above instead.
        if (cw == 1.0f) {
            if (w0 >= h0) {
                x = (w0 - h0) >> 1;
                y = 0;
                w = h = h0;
            } else {
                x = 0;
                y = (h0 - w0) >> 1;
                w = h = w0;
            }
        } else {
            // Cropped, the viewport grows beyond the surface so that the cropped middle fills it.
            // With w0 = 1000 and cw = 0.5, w is 2000 and x is -500, and GL cuts off what falls
            // outside.
            w = viewportInt(fw / cw);
            h = viewportInt(fh / ch);
            x = (w0 - w) >> 1;
            y = (h0 - h) >> 1;
        }
    } else if (mode == 2 || mode == 9) {
        h = h0 >> 1;
        // GL counts y from the bottom, so sub 1 is the upper half and any other value the lower
        // one.
        y = sub == 1 ? (h0 >> 1) : 0;
        if (cw == 1.0f) {
            // The base keeps a negative scale (a half turn of the quad); a width needs its size.
            const float scale = std::abs(viewScale_);
            // The width follows the zoom until it reaches the surface. With 1920 x 1080 and scale
            // 1, 540 * 2 = 1080 is below 1920, so w = 1080 and x = 420; with scale 2 the limit is
            // 2160 and the full width is used.
            if (fw > static_cast<float>(h0 >> 1) * scale * 2.0f) {
                // Clearing the lowest bit makes an odd height agree with the test above, which
                // doubles h0 >> 1.
                w = viewportInt(static_cast<float>(h0 & ~1) * scale);
                x = (w0 - w) >> 1;
            } else {
                x = 0;
                w = w0;
            }
        } else {
            if (w0 > (h0 >> 1)) {
                // The width gives the half the crop's proportions: h0 = 1080, cw = 0.5 and ch =
                // 0.25 make 0.5 * 540 / 0.25 = 1080.
                w = viewportInt(cw * static_cast<float>(h0 >> 1) / ch);
                x = (w0 - w) >> 1;
            } else {
                x = 0;
                w = w0;
            }
        }
    } else if (mode == 4) {
        int band = w0;
        int x0 = 0;
        // The four quarters share a centred band with the crop's proportions. For 1920 x 1080 with
        // cw = 0.75 and ch = 0.5 the band is 1620 wide, x0 is 150 and a quarter is 810 wide. An
        // uncropped or portrait surface uses its whole width.
        if (!(cw == 1.0f || w0 <= h0)) {
            band = viewportInt(cw * fh / ch);
            x0 = (w0 - band) >> 1;
        }
        const int q = band / 2;
        h = h0 >> 1;
        w = q;
        // Sub 1 is the top right quarter, 2 the top left, 3 the bottom right and any other value
        // the bottom left.
        switch (sub) {
            case 1:
                x = x0 + q;
                y = h0 >> 1;
                break;
            case 2:
                x = x0;
                y = h0 >> 1;
                break;
            case 3:
                x = x0 + q;
                y = 0;
                break;
            default:
                x = x0;
                y = 0;
                break;
        }
    } else {
        // The remaining modes, among them the 11 and 21 of the display passes, fill the surface,
        // or its full height in a band of cw to ch when a landscape surface is cropped.
        if (!(cw == 1.0f || w0 <= h0)) {
            w = viewportInt(cw * fh / ch);
            x = (w0 - w) >> 1;
            y = 0;
            h = h0;
        }
    }
    // Eye 1 takes the left half of the chosen rectangle and eye 2 the right half: x = 420 and w =
    // 1080 become x = 960 and w = 540 for eye 2. Other values leave it whole.
    if (eye == 1 || eye == 2) {
        w /= 2;
        if (eye == 2) {
            x += w;
        }
    }
    glViewport(x, y, w, h);
    // Kept after the eye split, so these are the sizes really handed to GL. The ring and panorama
    // viewports set GL directly and leave these members alone.
    viewportWidth_ = w;
    viewportHeight_ = h;
}

// Draws one frame into the target that bindOutput chooses, then reads it back and shows it. The
// binding comes first because the clear and the picture go to whatever framebuffer is bound at
// that moment.
void BaseExpander::drawFrame(unsigned char* input, void* readback) {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    const bool target = bindOutput(readback);
    uploadInput(input);
    // background_ is stored alpha first, so index 0 goes last here and in the other clears.
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program_.use();
    checkGlError("glUseProgram");
    drawPicture(readback);
    if (target) {
        // The output texture is the target's colour attachment and already holds the picture:
        // copying the framebuffer into its own attachment would read and write one image at
        // once, so the read-back takes the texture directly.
        readBackAndShowOutput(readback, outW, outH, [this] { showOutput(); });
        return;
    }
    // When bindOutput reports no target, the picture needs no display pass, and just the overlay
    // and the flush are left.
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

bool BaseExpander::bindOutput(void* readback) {
    if (readback != nullptr) {
        bindOutputTarget();
        return true;
    }
    // SetViewPort reads this flag to choose between output and view size, so the order of these
    // two calls matters.
    param_->SetUsingFBO(true);
    SetViewPort(0, 0, 0);
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    // The target keeps its storage while it has the size: no new one per shown frame. The
    // size flag is the read-back's to clear, so it cannot decide here.
    buffers_->setOutputTexture(outW, outH, !buffers_->outputTargetHasSize(outW, outH));
    return true;
}

void BaseExpander::uploadInput(unsigned char* input) {
    // The upload also switches the depth test on again, even for a null frame, after the display
    // passes of the previous frame have turned it off.
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
}

// Draws the input as one quad masked to the image circle. makeStencilCircle writes the mask and
// leaves the test off, setStencilEnable then limits drawing to it. With no polygon the target
// keeps its clear colour.
void BaseExpander::drawPicture(void* readback) {
    if (polygon_.empty()) {
        return;
    }
    makeStencilCircle(1.0f, false, false);
    setStencilEnable(true);
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    bool ready = false;
    if (readback != nullptr) {
        ready = useSlot(VERTEX_MAIN, 4, polygon_.data(), texCoords_.data());
        // For a read-back the quad turns about the z axis by twice the pan, the other way round: a
        // viewPositionX_ of 30 gives -60 degrees. The shown picture below is turned half a circle
        // about the x axis instead, which flips it vertically.
        ZUBMatrix::rotateM(outputModelView_, 0, -2.0f * viewPositionX_, 0, 0, 1);
    } else {
        ready = useSlot(VERTEX_THROUGH, 4, polygonThrough_.data(), texCoords_.data());
        ZUBMatrix::rotateM(outputModelView_, 0, 180.0f, 1, 0, 0);
    }
    drawSource(ready, 4, outputModelView_);
    // The display pass and the overlay draw with the same program, so the filter and the stencil
    // test must be off before they run.
    setFilterEnable2GLSL(0);
    setStencilEnable(false);
}

void BaseExpander::bindOutputTarget() {
    // The size flag is taken here: one rebuild answers it, and later frames reuse the storage
    // until it is raised again.
    const bool rebuild = param_->GetImageSizeUpdate();
    buffers_->setOutputTexture(param_->outputWidth(), param_->outputHeight(), rebuild);
    if (rebuild) {
        param_->SetImageSizeUpdate(false);
    }
}

void BaseExpander::bindSizedOutputTarget() {
    const int outW = param_->outputWidth();
    const int outH = param_->outputHeight();
    // Rebuilding on every frame would only cost time.
    bool rebuild = targetWidth_ != outW || targetHeight_ != outH;
    // The flag forces a rebuild even when the remembered size still matches, and is cleared so
    // that it does so once.
    if (param_->GetImageSizeUpdate()) {
        rebuild = true;
        param_->SetImageSizeUpdate(false);
    }
    buffers_->setOutputTexture(outW, outH, rebuild);
    if (rebuild) {
        targetWidth_ = outW;
        targetHeight_ = outH;
    }
}

// Picks the target for a view that can draw straight to the screen and sets the matching
// projection. The result tells the caller whether the picture is in the output texture and still
// has to be read back.
bool BaseExpander::bindTargetOrDrawable(void* readback, float left, float right, float bottom) {
    if (readback != nullptr) {
        bindOutputTarget();
        // The vertical bounds have the opposite sign from those for the drawable. glGetTexImage
        // returns the bottom row first, so the row that would be at the top of the drawable
        // becomes the first one in the caller's buffer.
        ZUBMatrix::orthoM(outputProjection_, 0, left, right, bottom, -bottom, 4, -4);
        return true;
    }
    // Straight onto the drawable: whatever target an earlier read-back left bound is not it.
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    ZUBMatrix::orthoM(outputProjection_, 0, left, right, -bottom, bottom, 4, -4);
    return false;
}

void BaseExpander::drawSource(bool ready, int count, const float* modelView) {
    setMatrices(outputProjection_, modelView, outputTextureMatrix_);
    // bindSourceTexture binds on the active unit, so unit 0 has to be selected before it.
    glActiveTexture(GL_TEXTURE0);
    buffers_->bindSourceTexture();
    // The matrices and the texture are set even when the vertices are not ready; just the draw is
    // left out.
    if (ready) {
        drawArrays(GL_TRIANGLE_STRIP, 0, count);
        checkGlError("glDrawArrays");
    }
}

void BaseExpander::drawPictureMesh(const std::vector<float>& vertices,
                                   const std::vector<float>& uvs, int count, int minCount,
                                   const float* modelView) {
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    // A count at or below minCount ends the test before useSlot, so too small a mesh is neither
    // uploaded nor drawn.
    const bool ready = count > minCount && useSlot(VERTEX_MAIN, static_cast<uint32_t>(count),
                                                   vertices.data(), uvs.data());
    drawSource(ready, count, modelView);
    setFilterEnable2GLSL(0);
}

void BaseExpander::readBackAndShowOutput(void* readback, int outW, int outH,
                                         const std::function<void()>& display) {
    // This binding serves the read-back, which reads the bound texture rather than taking a name.
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    if (readback != nullptr && outW > 0 && outH > 0) {
        // The caller's buffer must have room for the whole texture at four bytes a pixel: 1920 x
        // 1080 needs 8294400 bytes.
        readBoundTexture(readback);
    }
    // With this flag set the frame ends here: the caller has its pixels, and nothing is drawn to
    // the screen.
    if (buffers_->getViewFlg()) {
        return;
    }
    display();
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

// Shows the result of a view that has a flat and a spherical form. It selects neither a program
// nor a texture, so both must be in place when it is called.
void BaseExpander::presentFlatOrSphere(void* readback, int count,
                                       const std::function<void()>& sphere) {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (readback != nullptr) {
        SetViewPort(11, 0, 0);
        useSlot(VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough);
        setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        SetViewPort(21, 0, 0);
        // The callback has to leave vertices, matrices and any culling ready, because the draw
        // call for count vertices is issued right after it.
        sphere();
        drawArrays(GL_TRIANGLE_STRIP, 0, count);
        // The effect is switched off in the shader before the overlay, which uses the same
        // program.
        if (param_->effectMode() != 0) {
            setEffectMode2GLSL(0);
        }
        // Left on, culling could drop overlay strips that wind the other way.
        glDisable(GL_CULL_FACE);
    }
    checkGlError("glDrawArrays");
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

void BaseExpander::readBoundTexture(void* into) {
    // A BGRA row is a multiple of four bytes at any width, so this alignment adds no padding
    // between rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, into);
    checkGlError("glGetTexImage");
}

// Draws the output texture over the view without overlay or flush; readBackAndShowOutput adds both
// after its display callback.
void BaseExpander::drawOutputFlat() {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetViewPort(11, 0, 0);
    program_.use();
    if (useSlot(VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough)) {
        setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        checkGlError("glDrawArrays");
    }
}

// Works like drawOutputFlat, but an uncropped view whose aspect is known and not square is shown
// in a band. The band comes from a crop that is set for this pass and taken back at the end, since
// SetViewPort reads the crop from the parameters.
void BaseExpander::displayPass(bool portraitBand) {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    float saved[4];
    // A copy is needed because setCropForPass replaces the values that crop() gives.
    std::copy(param_->crop(), param_->crop() + 4, saved);
    const float aspect = param_->viewAspect();
    const bool band = aspect != 0.0f && aspect != 1.0f && saved[0] == 1.0f;
    if (band) {
        const float tall[4] = {0.8f, 0.6f, 0.0f, 0.0f};
        const float wide[4] = {0.8716f, 0.4903f, 0.0f, 0.0f};
        // SetViewPort uses the ratio of the first two values: 0.8 to 0.6 is 4:3, and 0.8716 to
        // 0.4903 is about 16:9. With the wide pair a 2000 x 1000 view gets w = 1777 and x = 111.
        param_->setCropForPass(portraitBand && aspect < 1.0f ? tall : wide);
    }
    SetViewPort(11, 0, 0);
    program_.use();
    if (useSlot(VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough)) {
        setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        checkGlError("glDrawArrays");
    }
    if (band) {
        // The band is used just when saved[0] is 1, so the literal puts back the same value.
        const float restored[4] = {1.0f, saved[1], saved[2], saved[3]};
        param_->setCropForPass(restored);
    }
}

// Draws the frame straight onto the drawable of the current context. It sets no viewport, so the
// caller must do that first, as drawFrameRing does.
void BaseExpander::drawFrame(unsigned char* input) {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!polygon_.empty()) {
        program_.use();
        const int mode = param_->GetExpandMode();
        const bool front = mode == 11 || mode == 16;
        // Modes other than 11 and 16 are masked to the unit circle. Those two get a larger circle
        // with an outline, and just when the stencil is asked for.
        if (!front) {
            makeStencilCircle(1.0f, false, false);
            setStencilEnable(true);
        } else if (param_->GetUsingStencil()) {
            makeStencilCircle(1.26f, false, true);
            setStencilEnable(true);
        } else {
            setStencilEnable(false);
        }
        setFilterEnable2GLSL(1);
        setFilter2GLSL();
        const bool ready = useSlot(VERTEX_DIRECT, 4, polygonThrough_.data(), texCoords_.data());
        drawSource(ready, 4, displayModelView_);
        setFilterEnable2GLSL(0);
        // The front views' outline leaves the stencil to the caller; a later pass turns it off.
        if (!front) {
            setStencilEnable(false);
        }
        // The guide lines and the overlay draw with this matrix too, so the turn used for the
        // picture must not stay in it.
        ZUBMatrix::setIdentityM(displayModelView_, 0);
    }
    buffers_->presentRenderBuffer();
}

void BaseExpander::makeStencilCircle(float radius, bool scaled, bool outline) {
    const int w = GetInputWidth();
    const int h = GetInputHeight();
    float fx = 1.0f;
    float fy = 1.0f;
    // The circle is squeezed along the input's longer side: 1920 x 1080 gives fx = 0.5625 and 1080
    // x 1920 gives fy = 0.5625. That is the shape a circle touching the shorter sides takes when
    // the frame is stretched over -1 to 1. Missing sizes leave both factors at 1.
    if (w < h) {
        fy = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    } else if (w > 0) {
        fx = static_cast<float>(h) / static_cast<float>(w);
    }
    fanCircle(radius, fx, fy, &stencilVertices_, &stencilUvs_);
    // 66 is the centre plus the 65 rim points that fanCircle writes, and must change with them.
    makeStencilCircle(66, stencilUvs_.data(), stencilVertices_.data(), scaled);
    if (outline) {
        // The square shrinks as the scale grows: a scale of 2 gives a = 0.4995. The factor 0.999
        // keeps it just inside the edge at scale 1, and a zero scale counts as 1.
        const float a = 0.999f / (viewScale_ != 0.0f ? viewScale_ : 1.0f);
        // Four corners and the first one again, so that the line strip closes.
        const float square[15] = {-a, a, 0, -a, -a, 0, a, -a, 0, a, a, 0, -a, a, 0};
        const float squareUv[15] = {0.5f, 0.5f, 0,    0.5f, 0.5f, 0,    0.5f, 0.5f,
                                    0,    0.5f, 0.5f, 0,    0.5f, 0.5f, 0};
        drawLine(5, squareUv, square);
    }
}

void BaseExpander::makeStencilCircle(int count, const float* uv, const float* vertices,
                                     bool scaled) {
    setInt(iFlagLine, 1);
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    // glClear obeys the write masks, so the stencil mask is opened before the clear and the colour
    // and depth masks are closed after it.
    glStencilMask(0xff);
    glClear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    // With the depth test off a fragment counts as passing, so the third operation applies and
    // writes the reference value 1 wherever the fan covers a pixel.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    const bool ready = useSlot(VERTEX_STENCIL, static_cast<uint32_t>(count), vertices, uv);
    if (scaled) {
        ZUBMatrix::scaleM(displayModelView_, 0, viewScale_, viewScale_, 1.0f);
    }
    setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
    setInt(iFlagLine, 1);
    // The colour is never seen, because colour writes are masked off while the fan is drawn.
    setLineColour(1, 0, 0, 1);
    if (ready) {
        drawArrays(GL_TRIANGLE_FAN, 0, count);
        checkGlError("glDrawArrays");
    }
    setInt(iFlagLine, 0);
    // Both masks must be open again, or later clears and draws would leave colour and depth
    // unchanged.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    // The matrix goes back to identity, not to its former value, so a scaled call discards any
    // turn it held.
    if (scaled) {
        ZUBMatrix::setIdentityM(displayModelView_, 0);
    }
}

void BaseExpander::setStencilEnable(bool enable) {
    if (enable) {
        glEnable(GL_STENCIL_TEST);
        // Passes the pixels where makeStencilCircle wrote 1. Keeping the value in all three cases
        // lets several draws use the same mask.
        glStencilFunc(GL_EQUAL, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
}

void BaseExpander::drawLine(int count, const float* uv, const float* vertices) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // The flag makes the shader use the line colour. It is cleared at the end, since textured
    // passes share the program.
    setInt(iFlagLine, 1);
    checkGlError("glUniform1d(mLineHandle)");
    const bool ready = useSlot(VERTEX_LINE, static_cast<uint32_t>(count), vertices, uv);
    setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
    setLineColour(1, 0, 0, 1);
    checkGlError("glUniform4f(mLineColorHandle)");
    if (ready) {
        drawArrays(GL_LINE_STRIP, 0, count);
        checkGlError("glDrawArrays");
    }
    setInt(iFlagLine, 0);
    glDisable(GL_BLEND);
}

// Draws the crop's outline as a closed line of four corners on the circle of radius r. It applies
// to mode 0 with a square input and a crop whose sides differ; otherwise just the framebuffer and
// depth state change.
void BaseExpander::drawLine() {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    const float* crop = param_->crop();
    if (!(param_->GetExpandMode() == 0 && crop[0] != crop[1] &&
          GetInputWidth() == GetInputHeight())) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    // The members are overwritten from the current record, so later passes see these values. The
    // scale is negative and at least 1 in size, which makes r negative and puts each point on the
    // opposite side of the centre.
    viewScale_ = -ZUBMath::max(1.0f, record.zoom);
    viewPositionX_ = -record.pan;
    const double r = 1.0 / viewScale_;
    // For a crop of 0.8 by 0.6, a is 53.13 and g is 36.87 degrees. Without pan the corner angles
    // are 36.87, 143.13, 216.87 and 323.13, whose cosines and sines are 0.8 and 0.6 in size, the
    // crop's half sides.
    const double a = ZUBMath::toDegrees(std::atan2(crop[0], crop[1]));
    const double g = 90.0 - a;
    double phi[5];
    phi[0] = viewPositionX_ + g;
    phi[1] = phi[0] + 2 * a;
    phi[2] = phi[1] + 2 * g;
    phi[3] = phi[2] + 2 * a;
    phi[4] = phi[0];
    float points[15];
    float uvs[15];
    for (int i = 0; i < 5; ++i) {
        const double radians = ZUBMath::toRadians(phi[i]);
        points[3 * i] = static_cast<float>(r * std::cos(radians));
        points[3 * i + 1] = static_cast<float>(r * std::sin(radians));
        points[3 * i + 2] = 0.0f;
        uvs[3 * i] = uvs[3 * i + 1] = 0.5f;
        uvs[3 * i + 2] = 0.0f;
    }
    drawLine(5, uvs, points);
}

// Shows either the finished output texture as a flat quad or, when there was no output pass, the
// input itself through drawScene. Both ways end with the overlay and the flush.
void BaseExpander::sphereDisplayPass(const uint8_t* input, bool afterOutput,
                                     const std::function<void()>& drawScene) {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    if (afterOutput) {
        glBindTexture(GL_TEXTURE_2D, buffers_->outputTexture());
        glClearColor(background_[1], background_[2], background_[3], background_[0]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program_.use();
        SetViewPort(11, 0, 0);
        useSlot(VERTEX_THROUGH, 4, mPolygonVerticesAryThrough, mUvVerticesAryThrough);
        ZUBMatrix::setIdentityM(displayModelView_, 0);
        setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        buffers_->getRGBTexture(input, GetInputWidth(), GetInputHeight());
        // getRGBTexture has just turned the depth test on again, so it is switched off a second
        // time.
        glDisable(GL_DEPTH_TEST);
        glClearColor(background_[1], background_[2], background_[3], background_[0]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program_.use();
        checkGlError("glUseProgram");
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        setFilterEnable2GLSL(1);
        setEqrectRotateEnableGLSL(1);
        drawScene();
        // Culling and the rotation flag belong to the scene and are undone before the overlay uses
        // the same program.
        glDisable(GL_CULL_FACE);
        setEqrectRotateEnableGLSL(0);
    }
    checkGlError("glDrawArrays");
    drawFrameOSD();
    buffers_->presentRenderBuffer();
}

// Draws four overlay items over the whole view: three fixed ones and then the boxes as one strip.
// The viewport is saved and restored, but texture 0 is left bound, so a pass that follows must
// bind its own texture.
void BaseExpander::drawFrameOSD() {
    BufferControl::bindDefaultFramebuffer();
    param_->SetUsingFBO(false);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, param_->viewWidthPixels(), param_->viewHeightPixels());
    program_.use();
    // The arrays are members so that their storage is kept from frame to frame.
    std::vector<float>& uvs = osdUvs_;
    std::vector<float>& vertices = osdVertices_;
    for (int item = 0; item < 4; ++item) {
        int uvCount = 0;
        int vertexCount = 0;
        float alpha = 1.0f;
        int slot = VERTEX_OSD_FIXED;
        uint32_t texture = 0;
        if (item < 3) {
            osd_->CreateUVDataNormal(item, &uvCount, &uvs);
            osd_->CreatePolygonDataNormal(item, &vertexCount, &vertices);
            // Asked even with nothing to draw, so a bitmap taken away lets its texture go.
            texture = osdTextures_.texture(item, *osd_, *param_);
        } else {
            const int count = osd_->GetCount();
            std::vector<ocvr_osd_box_info_t>& boxes = osdBoxes_;
            // A negative count becomes an empty list instead of a huge size after the cast.
            boxes.resize(static_cast<size_t>(std::max(count, 0)));
            for (int i = 0; i < count; ++i) {
                osd_->GetOSDData(i, &boxes[static_cast<size_t>(i)]);
            }
            osd_->CreateUVData(count, boxes.data(), &uvCount, &uvs);
            osd_->CreatePolygonData(count, boxes.data(), &vertexCount, &vertices);
            texture = osdTextures_.texture(3, *osd_, *param_);
            // The boxes alone take the transparency setting; the fixed items keep alpha 1.
            alpha = osd_->GetTransparency();
            slot = VERTEX_OSD_BOXES;
        }
        // Both arrays are drawn with one count, so differing counts would read past the shorter
        // one; such an item is skipped, as is one without a texture.
        if (!uvs.empty() && !vertices.empty() && texture != 0 && uvCount == vertexCount) {
            glBindTexture(GL_TEXTURE_2D, texture);
            setFloat(fAlpha, alpha);
            if (useSlot(slot, static_cast<uint32_t>(vertexCount), vertices.data(), uvs.data())) {
                setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
                drawArrays(GL_TRIANGLE_STRIP, 0, uvCount);
                checkGlError("glDrawArrays(OSD)");
            }
        }
        // The texture stays in the cache for the next frame.
        osd_->ReleaseOSDData(0, &vertices, &uvs);
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
}

void BaseExpander::drawFrameClear(platform::GlContext* context) {
    if (context == nullptr) {
        return;
    }
    // The clear and the present below act on the given context, which is current while this scope
    // lasts.
    platform::GlContext::Scope scope(*context);
    // Until the host gives the drawable a size there is nothing to clear or show.
    if (!scope.ok() || context->drawableFramebuffer() == 0) {
        return;
    }
    context->bindDrawable();
    glBindTexture(GL_TEXTURE_2D, 0);
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT);
    checkGlError("glClear(drawFrameClear)");
    glFlush();
    context->present();
}

void BaseExpander::SetViewPortRing() {
    ZUBMatrix::setIdentityM(outputModelView_, 0);
    const int r = param_->ringSize();
    const int w = GetInputWidth();
    const int h = GetInputHeight();
    if (w == h || w <= 0 || h <= 0) {
        glViewport(0, 0, r, r);
        return;
    }
    // The picture is fitted into the ring's square by its proportions: a size of 400 with a 1920 x
    // 1080 input gives l = 225 and o = 87, so it lies between margins below and above.
    const int l =
        static_cast<int>(static_cast<float>(r) * static_cast<float>(h) / static_cast<float>(w));
    const int o = (r - l) >> 1;
    if (w > h) {
        glViewport(0, o, r, l);
    } else {
        glViewport(o, 0, l, r);
    }
}

void BaseExpander::SetViewPortPano() {
    glViewport(0, 0, param_->panoWidth(), param_->panoHeight());
    checkGlError("BaseExpander:SetViewPortPano0");
    checkGlError("BaseExpander::SetViewPortPano1");
}

// The side views draw with this expander's program and textures in their own context, so that
// context must share objects with the main one (GlContext::Options::shareWith).
void BaseExpander::drawFrameRing(unsigned char* input, void*) {
    if (!param_->GetRingEnable()) {
        return;
    }
    platform::GlContext* ring = param_->GetRingContext();
    if (ring == nullptr) {
        return;
    }
    if (input == nullptr) {
        // A missing frame blanks the ring instead of leaving an old picture on it.
        drawFrameClear(ring);
        return;
    }
    pictureFlag_ = false;
    platform::GlContext::Scope scope(*ring);
    if (!scope.ok()) {
        return;
    }
    float savedCrop[4];
    std::copy(param_->crop(), param_->crop() + 4, savedCrop);
    const float plain[4] = {1, 1, 0, 0};
    // The ring shows the whole picture, so the crop is set aside while it is drawn.
    param_->setCropForPass(plain);
    const int size = param_->ringSize();
    // The qualified name runs the base version even in a derived expander, so the ring's size does
    // not go through an override.
    BaseExpander::changeSize(size, size);
    SetViewPortRing();
    drawFrame(input);
    changeSize(param_->viewWidthPixels(), param_->viewHeightPixels());
    // The crop must be back before drawLine, which outlines it and draws nothing while both sides
    // are 1.
    param_->setCropForPass(savedCrop);
    if (param_->GetExpandMode() != 5) {
        drawLine();
    }
    ring->present();
}

void BaseExpander::drawFramePano(unsigned char* input, void*) {
    platform::GlContext* pano = param_->GetPanoContext();
    if (pano == nullptr) {
        return;
    }
    if (input == nullptr) {
        drawFrameClear(pano);
        return;
    }
    pictureFlag_ = false;
    platform::GlContext::Scope scope(*pano);
    if (!scope.ok()) {
        return;
    }
    // The main view's size is put back after the draw, since the expander is shared between the
    // views.
    BaseExpander::changeSize(param_->panoWidth(), param_->panoHeight());
    SetViewPortPano();
    drawFramePano(input);
    changeSize(param_->viewWidthPixels(), param_->viewHeightPixels());
    glFlush();
    pano->present();
}

// The panorama side view's mesh belongs to the panorama views; until they exist the side view
// shows its clear colour.
void BaseExpander::drawFramePano(unsigned char*) {
    BufferControl::bindDefaultFramebuffer();
    glClearColor(background_[1], background_[2], background_[3], background_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace renderer
