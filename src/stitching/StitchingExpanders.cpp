#include "stitching/StitchingExpanders.h"

#include <memory>

#include "renderer/ExpanderRegistry.h"
#include "stitching/DualToEq2Expander.h"
#include "stitching/VREq2Expander.h"
#include "stitching/VREqExpander.h"

namespace stitching {

namespace {

template <typename Expander>
renderer::ExpanderRegistry::Builder builderOf() {
    return [](renderer::BufferControl* buffers, renderer::ExpanderParam* param,
              renderer::CGPoint centre, float aspect) -> std::unique_ptr<renderer::BaseExpander> {
        return std::make_unique<Expander>(buffers, param, centre, aspect);
    };
}

}  // namespace

void registerStitchingExpanders() {
    auto& registry = renderer::ExpanderRegistry::shared();
    // Modes that share a class tell themselves apart by the store's mode.
    for (int mode : {17, 18}) {
        registry.add(mode, builderOf<VREqExpander>());
    }
    for (int mode : {19, 20}) {
        registry.add(mode, builderOf<VREq2Expander>());
    }
    // The sphere view of mode 22 stitches only the part of the picture it shows.
    registry.add(
        22,
        [](renderer::BufferControl* buffers, renderer::ExpanderParam* param,
           renderer::CGPoint centre, float aspect) -> std::unique_ptr<renderer::BaseExpander> {
            auto expander = std::make_unique<DualToEq2Expander>(buffers, param, centre, aspect);
            expander->setViewFootprint(true);
            return expander;
        });
    registry.add(23, builderOf<DualToEq2Expander>());
}

}  // namespace stitching
