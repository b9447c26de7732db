#pragma once
// The two-pane view (expand mode 2): the single-lens fisheye unrolled into a tall band, two
// neighbouring half turns of it shown one above the other, each pane in its own half of the
// target under an orthographic projection and its own model-view. Zoom is a magnification
// (never below 1). The read-back is the screen image upside down: the projection's bottom and
// top are exchanged and so are the panes.
// Thread rule: as BaseExpander.

#include <array>
#include <memory>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/PanelPrimitive.h"

namespace renderer {

class PanelExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "PanelExpander";

    PanelExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                  float aspect = PanelPrimitive::DEFAULT_ASPECT);
    ~PanelExpander() override;

    const char* tag() const override { return TAG; }

    void setViewPosition(float x, float y) override;
    void changeSize(int width, int height) override;
    void setRoundInversed(bool inversed) override;
    void getLimitedPosition(LimitPos* x, LimitPos* y) override;

    // State the tests read.
    const float* paneMatrix(int pane) const { return paneMatrices_[pane].data(); }
    int paneCount() const { return paneCount_; }
    int vertexCount() const { return vertexCount_; }
    float paneViewPositionX() const { return paneX_; }
    float paneViewPositionY() const { return paneY_; }
    // The factor that narrows each pane when the view is zoomed in past the view's aspect.
    float widthFactor() const;

protected:
    FrameSetup frameSetup(bool readback) const override;
    bool bindOutput(void* readback) override;
    void drawPicture(void* readback) override;
    void showOutput() override { drawOutputFlat(); }
    // The translation in x of pane i upright, with k the width factor.
    virtual float paneTranslation(int pane, float k) const;
    virtual void applyHalfTurn(float* m) const;
    virtual int mode() const { return 2; }
    void createVertices();
    void updateModelViewMatrix();

    std::unique_ptr<PanelPrimitive> mesh_;
    std::vector<float> vertices_;
    std::vector<float> uvs_;
    int vertexCount_ = 0;
    int paneCount_ = 0;
    float paneX_ = 0.0f;
    float paneY_ = 0.0f;
    float pan_ = 0.0f;
    float tilt_ = 0.0f;
    std::vector<std::array<float, 16>> paneMatrices_;
};

}  // namespace renderer
