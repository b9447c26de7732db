#pragma once
// Puts the stitching expanders into the renderer's expander registry: modes 17 and 18 (two
// cameras, lenses up and down), 19 and 20 (two cameras, front and back), 22 and 23 (the
// dual-lens camera). The host calls it once before it opens a renderer; calling it again only
// sets the same builders again. An explicit call, so no linker can drop the registration.
// Thread rule: any thread (the registry has its own lock).

namespace stitching {

void registerStitchingExpanders();

}  // namespace stitching
