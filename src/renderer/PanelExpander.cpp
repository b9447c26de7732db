/*
 * Draws one band mesh once per pane, each time with another viewport and model-view matrix. The
 * mesh is built at construction; setViewPosition, setRoundInversed and changeSize alter the inputs
 * of the pane matrices and finish by rebuilding them through updateModelViewMatrix. drawPicture
 * only picks among the finished matrices, in an order that depends on whether there is a read-back
 * buffer.
 */
#include "renderer/PanelExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "renderer/GlUtils.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

PanelExpander::PanelExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                             float aspect)
    : BaseExpander(buffers, param, centre, aspect) {
    createVertices();
}

PanelExpander::~PanelExpander() = default;

void PanelExpander::createVertices() {
    mesh_ = std::make_unique<PanelPrimitive>(&centre_, meshAspect_, depression_, trimAngle_,
                                             GetCalibX(), GetCalibY(), GetCalibScale());
    paneCount_ = mesh_->getPanesNum();
    vertices_ = mesh_->getPolygonVertices();
    uvs_ = mesh_->getUVVertices();
    vertexCount_ = mesh_->getPrimitiveNum();
    // The matrices must be sized before updateModelViewMatrix writes one per pane. When this runs
    // from the constructor, overrides of paneTranslation or applyHalfTurn in a derived class are
    // not yet in effect.
    paneMatrices_.assign(static_cast<size_t>(paneCount_), std::array<float, 16>{});
    updateModelViewMatrix();
}

float PanelExpander::widthFactor() const {
    const float w = param_ != nullptr ? static_cast<float>(param_->viewWidthPixels()) : 0.0f;
    const float h = param_ != nullptr ? static_cast<float>(param_->viewHeightPixels()) : 0.0f;
    // A 1600 by 900 view gives 0.5625 at scale 1, raised to 1, and 1.125 at scale 2. A missing
    // width also ends at 1.
    const float ratio = w > 0.0f ? h / w * viewScale_ : 0.0f;
    return std::max(1.0f, ratio);
}

float PanelExpander::paneTranslation(int pane, float) const {
    // One unit is a half turn, so the two panes lie one unit apart: pan 180 gives -0.5 for pane 0
    // and -1.5 for the other.
    return pan_ / 180.0f - (pane == 0 ? 1.5f : 2.5f);
}

void PanelExpander::applyHalfTurn(float* m) const {
    ZUBMatrix::rotateM(m, 0, 180.0f, 0, 0, 1);
}

void PanelExpander::updateModelViewMatrix() {
    const float k = widthFactor();
    for (int i = 0; i < paneCount_; ++i) {
        float* m = paneMatrices_[i].data();
        ZUBMatrix::setIdentityM(m, 0);
        // At factor 1, doubling x makes one unit of the band fill the projection's width of 2.
        ZUBMatrix::scaleM(m, 0, 2.0f * k, viewScale_, 1.0f);
        // Upside down the panes exchange their stretches and each turns half round.
        const int source = roundInversed_ ? paneCount_ - 1 - i : i;
        if (roundInversed_) {
            applyHalfTurn(m);
        }
        // pan_ is in degrees and converted by paneTranslation, whereas tilt_ is used directly as a
        // distance along the band.
        ZUBMatrix::translateM(m, 0, paneTranslation(source, k), -tilt_, 0.0f);
    }
}

void PanelExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (x != nullptr) {
        *x = LimitPos{-1.5f, 0.5f};
    }
    if (y != nullptr) {
        *y = LimitPos{-0.5f, 0.5f};
    }
}

void PanelExpander::setViewPosition(float, float) {
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    LimitPos limitX{0, 0};
    getLimitedPosition(&limitX, nullptr);
    pan_ = record.pan;
    tilt_ = record.tilt;
    // With the limits -1.5 and 0.5 this equals pan / 180 - 1.5, so pan 180 gives -0.5. The
    // matrices are built from pan_ and tilt_, not from paneX_ and paneY_.
    paneX_ = limitX.max - (360.0f - pan_) / 360.0f * (limitX.max - limitX.min);
    paneY_ = tilt_;
    viewScale_ = std::max(1.0f, record.zoom);
    if (roundInversed_) {
        paneX_ = 1.5f - pan_ / 180.0f;
        paneY_ = -tilt_;
    }
    updateModelViewMatrix();
}

void PanelExpander::setRoundInversed(bool inversed) {
    // The base call comes first, because the rebuild reads the flag to choose each pane's stretch
    // and half turn.
    BaseExpander::setRoundInversed(inversed);
    updateModelViewMatrix();
}

void PanelExpander::changeSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
    glDisable(GL_CULL_FACE);
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    // The drawable's form for the segment view, the read-back's for throw out; turned over in
    // y as in bindOutput.
    if (mode() == 2) {
        ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    } else {
        ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, 1, -1, 4, -4);
    }
    // widthFactor takes the view size from param_, not from these arguments, so param_ should hold
    // the new size before this call.
    updateModelViewMatrix();
}

BaseExpander::FrameSetup PanelExpander::frameSetup(bool) const {
    FrameSetup setup;
    setup.viewportMode = mode();
    setup.flush = true;
    setup.sideViews = true;
    return setup;
}

bool PanelExpander::bindOutput(void* readback) {
    if (readback != nullptr) {
        param_->SetUsingFBO(true);
    }
    // Turned over in y, as the panorama's band: drawn the way the band is laid out, both
    // panes show the world mirrored.
    return bindTargetOrDrawable(readback, -1, 1, 1);
}

void PanelExpander::drawPicture(void* readback) {
    setFilterEnable2GLSL(1);
    setFilter2GLSL();
    for (int viewport = 0; viewport < paneCount_; ++viewport) {
        // The screen is the read-back upside down, so there the panes change places.
        const int matrix = readback != nullptr ? viewport : paneCount_ - 1 - viewport;
        SetViewPort(mode(), viewport, 0);
        const bool ready =
            vertexCount_ > 0 && useSlot(VERTEX_MAIN, static_cast<uint32_t>(vertexCount_),
                                        vertices_.data(), uvs_.data());
        drawSource(ready, vertexCount_, paneMatrices_[matrix].data());
    }
    setFilterEnable2GLSL(0);
}

}  // namespace renderer
