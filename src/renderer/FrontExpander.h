#pragma once
// The front view (expand mode 11): the input frame flat on one rectangle fitted to the view,
// magnified by the record's zoom (never below 1) and always centred, with the picture settings
// and an optional read-back. The read-back is mirrored in y against the screen so that its rows
// come out top first. Thread rule: as BaseExpander.

#include "renderer/FlatExpander.h"

namespace renderer {

class FrontExpander : public FlatExpander {
public:
    static constexpr const char* TAG = "FrontExpander";

    FrontExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre);
    ~FrontExpander() override = default;

    const char* tag() const override { return TAG; }

    void setViewPosition(float x, float y) override;
    using FlatExpander::drawLine;
    void drawLine() override;

protected:
    FrameSetup frameSetup(bool readback) const override;
    bool bindOutput(void* readback) override;
    void drawPicture(void* readback) override;
    void showOutput() override { displayPass(true); }
    void fitQuad(float aspect) override;
    void udpateModelViewMatrix() override;
};

}  // namespace renderer
