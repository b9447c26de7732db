#pragma once
// The pass-through expander: the input frame on the full-view quad inside the stencil circle,
// picture settings applied, turned by the current record's pan (and enlarged by its zoom while
// the crop's scales differ). Expand modes 0, 6, 24, 25 and any mode the factory does not know.
// Thread rule: as BaseExpander.

#include "renderer/BaseExpander.h"

namespace renderer {

class NoExpander : public BaseExpander {
public:
    static constexpr const char* TAG = "NoExpander";

    NoExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre)
        : BaseExpander(buffers, param, centre) {}
    ~NoExpander() override = default;

    const char* tag() const override { return TAG; }
};

}  // namespace renderer
