#pragma once
// The half sphere of the side-by-side stereo view: one triangle strip of (2 (X / 2) + 4) Y - 1
// vertices over Y rows (latitude 90 down to -90) and X / 2 + 1 columns (longitude 0, -360 / X,
// ... -180). A point at latitude lat and longitude lon (degrees) is (cos lat cos lon, sin lat,
// cos lat sin lon). Texture coordinates (u, v, 1), v = (90 - lat) / 180, in four sets one after
// the other: the left eye (u = column / X, 0 to 0.5), the right eye (u + 0.5), then both with v
// turned into 1 - v (for the read-back pass). Built once, at construction.
// Thread rule: one thread at a time.


#include "renderer/SpherePrimitive.h"

namespace renderer {

class VR3DPrimitive : public SpherePrimitive {
public:
    VR3DPrimitive(CGPoint centre, float aspect, float calibX, float calibY, float calibScale,
                  int columns = DEFAULT_X_NUM, int rows = DEFAULT_Y_NUM);
    // getUVVertices: four sets of getPrimitiveNum() vertices: left, right, left turned over,
    // right turned over.
};

}  // namespace renderer
