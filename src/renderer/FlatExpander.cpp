/*
 * Keeps the quad, its extent and the projection of a flat view in step with view size, aspect,
 * rotation and scale. Size, aspect and rotation changes rebuild the quad through createPolygons()
 * and then refresh the model-view through the derived class. The measured extent, times the scale,
 * feeds the movement limits.
 */
#include "renderer/FlatExpander.h"

#include <GL/gl.h>

#include <algorithm>

#include "renderer/ZUBMatrix.h"

namespace renderer {

void FlatExpander::createPolygons() {
    if (viewWidth_ == 0 || viewHeight_ == 0 || frontAspect_ == 0.0f) {
        return;
    }
    // fitQuad() scales in place, so each rebuild starts from the unit quad; otherwise an aspect of
    // 0.5 applied twice would leave 0.25.
    polygonVertices_.assign(std::begin(mPolygonVerticesAryThrough),
                            std::end(mPolygonVerticesAryThrough));
    fitQuad(frontAspect_);
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    for (size_t i = 0; i < polygonVertices_.size(); i += 3) {
        minX = std::min(minX, polygonVertices_[i]);
        maxX = std::max(maxX, polygonVertices_[i]);
        minY = std::min(minY, polygonVertices_[i + 1]);
        maxY = std::max(maxY, polygonVertices_[i + 1]);
    }
    extentWidth_ = maxX - minX;
    extentHeight_ = maxY - minY;
}

void FlatExpander::setFrontModeAspect(float aspect) {
    frontAspect_ = aspect;
    createPolygons();
    udpateModelViewMatrix();
}

void FlatExpander::setRotate(ROTATE_MODE mode) {
    flatRotate_ = mode;
    createPolygons();
    udpateModelViewMatrix();
}

void FlatExpander::setScale(float scale) {
    viewScale_ = scale;
    // The argument is negated because FrontExpander stores y with its sign turned: y 0.2 is kept
    // as -0.2 and goes back in as 0.2.
    setViewPosition(positionX_, -positionY_);
    udpateModelViewMatrix();
}

void FlatExpander::getLimitedPosition(LimitPos* x, LimitPos* y) {
    if (x != nullptr) {
        *x = overhangLimits(viewScale_ * extentWidth_);
    }
    if (y != nullptr) {
        *y = overhangLimits(viewScale_ * extentHeight_);
    }
}

void FlatExpander::changeSize(int width, int height) {
    viewWidth_ = width;
    viewHeight_ = height;
    glViewport(0, 0, static_cast<GLsizei>(buffers_->getWidth() * 0.25),
               static_cast<GLsizei>(buffers_->getHeight() * 0.25));
    // Emptied first, so that a zero width or height, where createPolygons() returns early, leaves
    // no quad to draw.
    polygonVertices_.clear();
    glEnable(GL_CULL_FACE);
    checkGlError("glEnable(GL_CULL_FACE)");
    glCullFace(GL_BACK);
    checkGlError("glCullFace(GL_BACK)");
    glDisable(GL_CULL_FACE);
    checkGlError("glDisable(GL_CULL_FACE)");
    ZUBMatrix::setIdentityM(outputProjection_, 0);
    if (turnedOver_) {
        ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, 1, -1, 4, -4);
    } else {
        ZUBMatrix::orthoM(outputProjection_, 0, -1, 1, -1, 1, 4, -4);
    }
    createPolygons();
    udpateModelViewMatrix();
}

}  // namespace renderer
