#pragma once
// Geometry of the dual-lens equirectangular stitch: a flat grid over the whole output picture
// (drawn once per lens), each vertex's rolling-shutter table row for both lenses, the sphere on
// which the stitched picture is shown, and the sphere's texture coordinates (upright, then
// mirrored). All arrays are built once, at construction, as one triangle strip of
// (2 * columns + 4) * rows - 1 vertices of three floats.
//
// Directions: at longitude lon and latitude lat (radians) the direction is
// A = sin(lon) cos(lat), B = sin(lat), C = cos(lon) cos(lat). The flat grid runs from
// (x, y) = (-1, -1) at lat -pi/2 to (1, 1) at lat +pi/2. The 155-degree lens (lens 1) looks
// along +B, the 235-degree lens (lens 2) along -B, so after the output pass's vertical flip the
// 155 lens fills the top of the picture and the 235 lens the bottom, as the seam blend expects.
// Thread rule: one thread at a time; the store is read only while constructing and by
// getFactoryParam.

#include <vector>

#include "renderer/BasePrimitive.h"

namespace renderer {
class ExpanderParam;
}

namespace stitching {

class DualToEq2Primitive : public renderer::BasePrimitive {
public:
    static constexpr int DEFAULT_X_NUM = 256;
    static constexpr int DEFAULT_Y_NUM = 128;
    static constexpr int kLens155 = 1;
    static constexpr int kLens235 = 2;

    explicit DualToEq2Primitive(renderer::ExpanderParam* param);
    DualToEq2Primitive(int nx, int ny, renderer::ExpanderParam* param);
    virtual ~DualToEq2Primitive() = default;

    const float* getPolygonVertices() const { return polygon_.data(); }
    const float* getUVVertices() const { return rollingShutter_.data(); }
    const float* getPolygonVerticesSphere() const { return sphere_.data(); }
    // 2N vertices: the upright set, then from vertex N the mirrored set.
    const float* getUVVerticesSphere() const { return sphereUv_.data(); }
    int getPrimitiveNum() const { return primitiveNum_; }
    float getPolygonHeight() const { return 2.0f; }

    // rad(yaw), rad(roll), rad(-pitch) of the store's factory calibration, read afresh.
    void getFactoryParam(float* out3) const;

    // Position in lens `lens`'s image circle for a direction; answers the radius. The angle out
    // is the direction's angle from that lens's axis in degrees. The angle is scaled by the
    // asked lens's own axis angle, whichever lens was built last.
    float calcPos(float lon, float lat, float* x, float* y, float* angleDeg, int lens) const;
    // Radius in the image circle, clamped to [0, 1]; 0 for an unknown camera type.
    static float correctDistortion(float ratio, int cameraType, int lens);

    // Lens axis angle (degrees) of a lens for an engine camera type: 90 plus its depression.
    static float lensAxisAngle(int cameraType, int lens);
    // Half the field of view (degrees) of a lens for an engine camera type; 0 when unknown.
    static float lensHalfAngle(int cameraType, int lens);
    // The lens model the shader applies to a lens for an engine camera type; 0 when unknown.
    static int lensModel(int cameraType, int lens);
    int columns() const { return nx_; }
    int rows() const { return ny_; }

private:
    void buildPolygon();
    void buildRollingShutter();
    void buildSphere();
    void buildSphereUv();
    int nx_;
    int ny_;
    int cameraType_ = 3;
    float factoryRad_[3] = {0.0f, 0.0f, 0.0f};
    float rotation235_[16] = {};  // the 235 lens's turn for the factory calibration
    renderer::ExpanderParam* param_;
    int primitiveNum_;
    std::vector<float> polygon_;
    std::vector<float> rollingShutter_;
    std::vector<float> sphere_;
    std::vector<float> sphereUv_;
};

}  // namespace stitching
