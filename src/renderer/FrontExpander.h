#pragma once
// The front view (expand mode 11): the input frame flat on one rectangle fitted to the view,
// magnified by the record's zoom (never below 1) and always centred, with the picture settings
// and an optional read-back. The read-back is mirrored in y against the screen so that its rows
// come out top first. Thread rule: as BaseExpander.

#include <vector>

#include "renderer/BaseExpander.h"

namespace renderer {

class FrontExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "FrontExpander";
    static const float mPolygonVerticesAry[12];
    static const float mUvVerticesAry[12];

    FrontExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre);
    ~FrontExpander() override = default;

    const char* tag() const override { return TAG; }

    using BaseExpander::drawFrame;
    using BaseExpander::drawLine;
    void setFrontModeAspect(float aspect) override;
    void drawFrame(int index, void* readback, void* ring, void* pano) override;
    void drawFrame(unsigned char* input, void* readback) override;
    void setViewPosition(float x, float y) override;
    void setScale(float scale) override;
    void changeSize(int width, int height) override;
    void setRotate(ROTATE_MODE mode) override;
    void setRoundInversed(bool) override {}
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;
    void drawLine() override;

    bool hasPolygon() const { return !polygonVertices_.empty(); }

protected:
    // The upload of the output pass; the two-input view puts two frames side by side.
    virtual void uploadInput(unsigned char* input);
    void createPolygons();
    void createPolygonVertices(float aspect);
    void udpateModelViewMatrix();

    std::vector<float> polygonVertices_;  // empty until a non-zero view size
    const float* uvVertices_ = mUvVerticesAry;
    float frontAspect_ = 1.0f;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    float positionX_ = 0.0f;
    float positionY_ = 0.0f;
    ROTATE_MODE frontRotate_ = ROTATE_MODE_NONE;
    float extentWidth_ = 0.0f;
    float extentHeight_ = 0.0f;
};

}  // namespace renderer
