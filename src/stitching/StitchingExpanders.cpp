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
    for (int mode : {22, 23}) {
        registry.add(mode, builderOf<DualToEq2Expander>());
    }
}

}  // namespace stitching
