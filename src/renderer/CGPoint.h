#pragma once
// A point of doubles, as the expanders and meshes take their image centre. A value type.

namespace renderer {

struct CGPoint {
    double x;
    double y;
};

}  // namespace renderer
