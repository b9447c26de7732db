#pragma once
// The lens adjustment view (expand mode 5) for square fisheye input: the raw frame shifted by the
// lens-centre offset of view record 5 and a red guide circle whose radius is the record's zoom
// (the lens-radius scale). What is set here is the lens calibration every mesh applies to square
// input. Nothing is read back. Thread rule: as BaseExpander.

#include <vector>

#include "renderer/BaseExpander.h"

namespace renderer {

class AdjustExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "AdjustExpander";
    static const float mPolygonVerticesAry[12];
    static const float mUvVerticesAry[12];

    AdjustExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre)
        : BaseExpander(buffers, param, centre) {}
    ~AdjustExpander() override = default;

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

    float positionX() const { return positionX_; }
    float positionY() const { return positionY_; }

private:
    void createPolygons();
    void createPolygonVertices(float aspect);
    void udpateModelViewMatrix();

    std::vector<float> polygonVertices_;
    const float* uvVertices_ = mUvVerticesAry;
    float frontAspect_ = 1.0f;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    float positionX_ = 0.0f;
    float positionY_ = 0.0f;
    ROTATE_MODE adjustRotate_ = ROTATE_MODE_NONE;
    float extentWidth_ = 0.0f;
    float extentHeight_ = 0.0f;
};

}  // namespace renderer
