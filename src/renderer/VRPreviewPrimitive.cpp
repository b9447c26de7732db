/*
 * Builds the preview sphere on SpherePrimitive's grid, clamped to at least one column and row,
 * then appends two texture coordinate sets.
 */
#include "renderer/VRPreviewPrimitive.h"

#include <algorithm>
#include <cmath>

namespace renderer {

VRPreviewPrimitive::VRPreviewPrimitive(CGPoint centre, float, float calibX, float calibY,
                                       float calibScale, int columns, int rows)
    : SpherePrimitive(centre, calibX, calibY, calibScale, std::max(1, columns), std::max(1, rows),
                      std::max(1, columns)) {
    // Three floats (u, v, 1) a vertex, twice over, make 6.
    uvs_.reserve(static_cast<size_t>(primitiveNum_) * 6);
    appendUvSet(0.0f, false);
    appendUvSet(0.0f, true);
}

}  // namespace renderer
