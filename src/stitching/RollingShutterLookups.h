#pragma once
// The dual-lens stitch pass's lookups under the rolling-shutter rows, on the CPU: the vertex
// stage at every vertex of the stitch mesh (each vertex's direction turned by its sensor row's
// matrices, then seen through the lens rotation and the lens model), interpolated over the
// mesh's triangles as the rasteriser does, and the fragment stage's alpha from the interpolated
// angle (the lens circle, and the seam fade of the 155-degree lens). As StitchRemap lookups:
// lens 0 the 235-degree lens, lens 1 the 155-degree lens.
// Mesh: the stitch primitive's strip over columns x rows cells, x from -1 (longitude 0) to 1,
// y from -1 (latitude -90) to 1; output row 0 is latitude +90. Each cell is split along the
// diagonal from its (x0, y0) corner to its (x1, y1) corner, as the strip's triangles are.
// Thread rule: prepare() from one thread; row() from several at once after it.

#include <cstdint>
#include <vector>

#include "stitching/StitchRemap.h"

namespace stitching {

class RollingShutterLookups : public StitchRemap::RowLookups {
public:
    static constexpr int kLenses = 2;

    // The pass's uniforms and mesh as they stand for the frame (pointers read in prepare only).
    struct Settings {
        int cameraType = 0;
        bool calibrated = false;  // the 235 lens's pan, tilt and zoom apply
        float pan = 0.0f;
        float tilt = 0.0f;
        float zoom = 0.0f;
        float stitchPosDeg = 0.0f;
        float tranceAngleDeg = 0.0f;
        float alpha = 1.0f;
        // Per lens (235, then 155): its rotation (4 x 4, column-major) and the mesh rows
        // [firstRow, endRow) the pass draws for it.
        float rotation[kLenses][16] = {};
        int firstRow[kLenses] = {0, 0};
        int endRow[kLenses] = {0, 0};
        const float* table = nullptr;  // 128 matrices, 4 x 4 column-major, sensor row 0 first
        int columns = 0;
        int rows = 0;
        const float* positions = nullptr;   // the strip's vertex positions, three floats each
        const float* sensorRows = nullptr;  // its sensor rows: x for 235, y for 155
    };

    // For an output of width x height over a source of sourceWidth x sourceHeight.
    void prepare(const Settings& settings, int width, int height, int sourceWidth,
                 int sourceHeight);
    void row(int y, StitchRemap::Lookup* lens0, StitchRemap::Lookup* lens1) const override;

    // One vertex's lookup as the vertex stage gives it: (u, v) in texture units and the angle
    // from the lens axis in degrees, for the direction at mesh position (x, y) and sensor row.
    static void vertex(const Settings& settings, int lens, float x, float y, float sensorRow,
                       float* uv, float* angleDeg);

private:
    struct Value {
        float x;  // texels about texel centres
        float y;
        float angle;  // degrees
    };
    uint8_t alphaOf(int lens, float angleDeg) const;

    int width_ = 0;
    int height_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    int firstRow_[kLenses] = {0, 0};
    int endRow_[kLenses] = {0, 0};
    float halfAngle_[kLenses] = {0.0f, 0.0f};
    float seamLow_ = 0.0f;
    float seamHigh_ = 0.0f;
    float alpha_ = 1.0f;
    // Per lens, the grid's (columns + 1) x (rows + 1) vertices, row y0 first.
    std::vector<Value> grid_[kLenses];
};

}  // namespace stitching
