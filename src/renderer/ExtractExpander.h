#pragma once
// The extract view (expand mode 10): the panorama view under its own mode, so it keeps its own
// view record and limit row. Thread rule: as BaseExpander.

#include "renderer/PanoramaExpander.h"

namespace renderer {

class ExtractExpander : public PanoramaExpander {
public:
    static constexpr const char* TAG = "ExtractExpander";

    ExtractExpander(BufferControl* buffers, ExpanderParam* param, CGPoint centre,
                    float aspect = PanoramaExpander::DEFAULT_ASPECT)
        : PanoramaExpander(buffers, param, centre, aspect) {}
    ~ExtractExpander() override = default;
};

}  // namespace renderer
