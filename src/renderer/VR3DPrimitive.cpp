/*
 * Builds the half-sphere mesh and its four texture sets for the stereo view.
 */
#include "renderer/VR3DPrimitive.h"

#include <algorithm>
#include <cmath>

namespace renderer {

// Half the longitudes: columns 0 to X / 2.
VR3DPrimitive::VR3DPrimitive(CGPoint centre, float, float calibX, float calibY, float calibScale,
                             int columns, int rows)
    : SpherePrimitive(centre, calibX, calibY, calibScale, std::max(2, columns), std::max(1, rows),
                      std::max(2, columns) / 2) {
    // Four sets of three floats make 12 per vertex. VR3DExpander finds a set by its position, so
    // the order of these calls matters.
    uvs_.reserve(static_cast<size_t>(primitiveNum_) * 12);
    appendUvSet(0.0f, false);
    appendUvSet(0.5f, false);
    appendUvSet(0.0f, true);
    appendUvSet(0.5f, true);
}

}  // namespace renderer
