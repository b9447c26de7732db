#pragma once
// The sphere of the equirectangular preview: a unit sphere seen from inside, one triangle strip
// of (2 X + 4) Y - 1 vertices over Y rows (latitude 90 at the top row's upper edge down to -90)
// and X + 1 columns (longitude 0, -360 / X, ... -360). A point at latitude lat and longitude lon
// (degrees) is (cos lat cos lon, sin lat, cos lat sin lon). Texture coordinates (u, v, 1): u the
// column index / X, v = (90 - lat) / 180, so v 0 is the panorama's top; a second set follows
// with v turned into 1 - v (for the read-back pass). Built once, at construction.
// Thread rule: one thread at a time.


#include "renderer/SpherePrimitive.h"

namespace renderer {

class VRPreviewPrimitive : public SpherePrimitive {
public:
    VRPreviewPrimitive(CGPoint centre, float aspect, float calibX, float calibY, float calibScale,
                       int columns = DEFAULT_X_NUM, int rows = DEFAULT_Y_NUM);
    // getUVVertices: two sets of getPrimitiveNum() vertices: upright, then v turned over.
};

}  // namespace renderer
