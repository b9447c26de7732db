#pragma once
// The hemisphere mesh of the dome views: a dome of radius 10 around +y, STACKS rows from the
// pole down to 90 + depression degrees and SLICES columns, whose texture coordinates put the pole
// at the fisheye circle's centre and the last row on the image circle. Positions (x, y, z) and
// texture coordinates (u, v, 0) in triangle-strip order, built once and handed to the expander.
// Thread rule: one thread at a time; built by the expander's thread.

#include <vector>

#include "renderer/BasePrimitive.h"

namespace renderer {

class ExpanderParam;

class DomePrimitive : public BasePrimitive {
public:
    static constexpr const char* TAG = "DomePrimitive";
    static constexpr int STACKS = 80;
    static constexpr int SLICES = 80;

    DomePrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                  float calibX, float calibY, float calibScale, const ExpanderParam* param);
    DomePrimitive(const CGPoint* centre, float aspect, float calibX, float calibY, float calibScale,
                  const ExpanderParam* param);
    virtual ~DomePrimitive() = default;

    // The arrays are moved out to their new owner; a second call answers empty arrays.
    std::vector<float> getPolygonVertices() { return std::move(vertices_); }
    std::vector<float> getUVVertices() { return std::move(uvs_); }
    static constexpr int getPrimitiveNum() { return (2 * SLICES + 4) * STACKS - 2; }

private:
    void makeTriangleSphereUvData(float aspect, float depression, float trimAngle);

    const ExpanderParam* param_;  // not owned; read once for the view mode
    std::vector<float> vertices_;
    std::vector<float> uvs_;
};

}  // namespace renderer
