/*
 * Draws stereo frames, either on a half sphere for each eye or as flat quads. setViewPosition
 * turns the current parameter record into camera angles for mode 26, or into offsets and a
 * magnification for the flat modes. drawView then runs two passes for modes 26 and 27 and one for
 * the rest; the matrix helpers choose the mesh, the texture set and the matrices from those
 * fields. eye_ must be set before a helper runs, since it selects the half of the frame.
 */
#include "renderer/VR3DExpander.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "renderer/ZUBMatrix.h"

namespace renderer {

const float VR3DExpander::mPolygonVerticesAryThroughHalf[12] = {
    -0.5f, -1, 0, 0.5f, -1, 0, -0.5f, 1, 0, 0.5f, 1, 0,
};
const float VR3DExpander::mUvVerticesAryThroughSplit[48] = {
    0,    0, 0, 0.5f, 0, 0, 0,    1, 0, 0.5f, 1, 0,  // left half
    0,    1, 0, 0.5f, 1, 0, 0,    0, 0, 0.5f, 0, 0,  // left half, v turned over
    0.5f, 0, 0, 1,    0, 0, 0.5f, 1, 0, 1,    1, 0,  // right half
    0.5f, 1, 0, 1,    1, 0, 0.5f, 0, 0, 1,    0, 0,  // right half, v turned over
};

VR3DExpander::VR3DExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                           float aspect)
    : SphereExpander(buffers, param, centre, aspect) {
    createVertices();
}

VR3DExpander::~VR3DExpander() = default;

void VR3DExpander::createVertices() {
    takeMesh(std::make_unique<VR3DPrimitive>(centre_, meshAspect_, GetCalibX(), GetCalibY(),
                                              GetCalibScale()));
}

// ---- matrices

void VR3DExpander::sphereMatrices(bool output, float aspect) {
    // The index follows the order in which VR3DPrimitive appends its sets: left, right, left
    // turned over, right turned over. The right eye in a read-back gives 1 + 2 = 3, which starts 9
    // floats per vertex into the array.
    const size_t set = (eye_ == 2 ? 1 : 0) + (output ? 2 : 0);
    useSlot(VERTEX_MAIN, static_cast<uint32_t>(vertexCount_), vertices_.data(),
            uvs_.data() + set * 3 * static_cast<size_t>(vertexCount_));
    float projection[16];
    ZUBMatrix::setIdentityM(projection, 0);
    multiplyPerspective(projection, aspect);
    // The read-back negates the pitch because its texture set is turned over in v; the two changes
    // belong together, or the exported view would tilt the wrong way.
    uploadSphereMatrices(projection, output ? -pitch_ : pitch_, yaw_, 0, -100, output);
}

void VR3DExpander::flatMatrices(bool output) {
    const int mode = param_->GetExpandMode();
    const float* positions =
        mode == 27 ? mPolygonVerticesAryThrough : mPolygonVerticesAryThroughHalf;
    // Mode 27 shows both halves, so the eye decides; otherwise the mode itself does. Mode 29 in a
    // read-back takes offset 24 + 12 = 36, the last row of the table.
    const bool right = mode == 27 ? eye_ == 2 : mode == 29;
    const float* uv = mUvVerticesAryThroughSplit + (right ? 24 : 0) + (output ? 12 : 0);
    useSlot(VERTEX_THROUGH, 4, positions, uv);
    ZUBMatrix::setIdentityM(displayModelView_, 0);
    ZUBMatrix::translateM(displayModelView_, 0, flatX_, flatY_, 0);
    ZUBMatrix::scaleM(displayModelView_, 0, viewScale_, viewScale_, 0);
    setMatrices(displayProjection_, displayModelView_, displayTextureMatrix_);
}

// ---- passes

void VR3DExpander::drawView(bool output, float aspect) {
    const int mode = param_->GetExpandMode();
    if (mode == 26 || mode == 27) {
        for (int eye = 1; eye <= 2; ++eye) {
            // sphereMatrices and flatMatrices read the eye from this field rather than from an
            // argument, so it is set ahead of them in each pass.
            eye_ = eye;
            SetViewPort(21, 0, eye);
            setFilter2GLSL();
            if (mode == 26) {
                sphereMatrices(output, aspect);
                drawArrays(GL_TRIANGLE_STRIP, 0, vertexCount_);
                lastDrawCount_ = vertexCount_;
            } else {
                flatMatrices(output);
                drawArrays(GL_TRIANGLE_STRIP, 0, 4);
                lastDrawCount_ = 4;
            }
        }
    } else {
        SetViewPort(21, 0, 0);
        setFilter2GLSL();
        flatMatrices(output);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        lastDrawCount_ = 4;
    }
}

// ---- view operations

void VR3DExpander::setViewPosition(float, float) {
    // The two arguments are ignored; the position comes from the parameter record.
    if (param_ == nullptr) {
        return;
    }
    const ocvr_parameter_all_t& record = param_->currentRecord();
    if (param_->GetExpandMode() == 26) {
        const int vw = param_->viewWidthPixels();
        const int vh = param_->viewHeightPixels();
        if (vw > 0 && vh > 0) {
            // Each eye has half the width: a 1920 by 1080 view gives 960 / 1080, about 0.89.
            // Without a valid size the previous aspect stays.
            viewAspect_ = static_cast<float>(vw / 2) / static_cast<float>(vh);
        }
        pitch_ = roundInversed_ ? -record.tilt : record.tilt;
        yaw_ = roundInversed_ ? -record.pan : record.pan;
        fieldOfView_ = record.zoom;
        return;
    }
    viewScale_ = record.zoom;
    // The pan sign is the reverse of mode 26, because here the picture moves and not the camera: a
    // pan of 0.2 gives -0.2 when upright and 0.2 when inversed.
    flatX_ = roundInversed_ ? record.pan : -record.pan;
    flatY_ = roundInversed_ ? -record.tilt : record.tilt;
}

void VR3DExpander::setScale(float scale) {
    platform::Log::format("%s (%f)", "setScale", static_cast<double>(scale));
    SphereExpander::setScale(scale);
}

void VR3DExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    // The base is asked for y alone; the horizontal range is fixed at zero width below.
    BaseExpander::getLimitedPosition(nullptr, y);
    if (x != nullptr) {
        *x = LimitPos{0.0f, 0.0f};
    }
}

}  // namespace renderer
