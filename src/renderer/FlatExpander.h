#pragma once
// Base of the flat views (the front view and the lens adjustment view): the input frame on one
// quad fitted to the view and moved by its model-view; the quad's extent bounds how far it may
// move. The derived view fits the quad, places it and draws it.
// Coordinates: the quad in normalised device coordinates, texture (0, 0) at the frame's first row.
// Thread rule: as BaseExpander.

#include <vector>

#include "renderer/BaseExpander.h"

namespace renderer {

class FlatExpander : public BaseExpander {
public:
    // turnedOver: the projection set by changeSize runs y downwards.
    FlatExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre, bool turnedOver)
        : BaseExpander(buffers, param, centre), turnedOver_(turnedOver) {}

    using BaseExpander::drawLine;
    void setFrontModeAspect(float aspect) override;
    void setScale(float scale) override;
    void changeSize(int width, int height) override;
    void setRotate(ROTATE_MODE mode) override;
    void setRoundInversed(bool) override {}
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;

    bool hasPolygon() const { return !polygonVertices_.empty(); }
    float positionX() const { return positionX_; }
    float positionY() const { return positionY_; }

protected:
    // Fits the unit quad in polygonVertices_ to the frame's aspect, in place.
    virtual void fitQuad(float aspect) = 0;
    virtual void udpateModelViewMatrix() = 0;
    void createPolygons();

    std::vector<float> polygonVertices_;  // empty until a non-zero view size
    float frontAspect_ = 1.0f;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    float positionX_ = 0.0f;
    float positionY_ = 0.0f;
    ROTATE_MODE flatRotate_ = ROTATE_MODE_NONE;
    float extentWidth_ = 0.0f;
    float extentHeight_ = 0.0f;

private:
    bool turnedOver_;
};

}  // namespace renderer
