#pragma once
// The throw-out view (expand mode 9): the two-pane band view with its own pane offsets, which
// keep the two panes apart by more than a pane's width when the view is zoomed in.
// Thread rule: as BaseExpander.

#include "renderer/PanelExpander.h"

namespace renderer {

class ThrowOutExpander : public PanelExpander {
public:
    static constexpr const char* TAG = "ThrowOutExpander";

    ThrowOutExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                     float aspect = PanelPrimitive::DEFAULT_ASPECT);
    ~ThrowOutExpander() override = default;

    const char* tag() const override { return TAG; }

protected:
    float paneTranslation(int pane, float k) const override;
    void applyHalfTurn(float* m) const override;
    int mode() const override { return 9; }
};

}  // namespace renderer
