/*
 * Builds a textured dome as one triangle strip. A grid of positions and texture coordinates is
 * computed first, then its points are copied out row by row, so neighbouring rows share identical
 * values. The constructor must set the calibration and centre before the mesh is built, because
 * the texture coordinates use them.
 */
#include "renderer/DomePrimitive.h"

#include <cmath>

#include "renderer/ExpanderParam.h"

namespace renderer {

DomePrimitive::DomePrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                             float calibX, float calibY, float calibScale,
                             const ExpanderParam* param)
    : param_(param) {
    SetCalib(calibX, calibY, calibScale);
    const CGPoint c = getCenter(centre);
    cx_ = c.x;
    cy_ = c.y;
    makeTriangleSphereUvData(aspect, depression, trimAngle);
}

DomePrimitive::DomePrimitive(const CGPoint* centre, float aspect, float calibX, float calibY,
                             float calibScale, const ExpanderParam* param)
    : DomePrimitive(centre, aspect, 17.0f, 0.0f, calibX, calibY, calibScale, param) {}

void DomePrimitive::makeTriangleSphereUvData(float aspect, float depression, float trimAngle) {
    const int viewMode = param_ != nullptr ? param_->viewMode() : 0;
    // The quarter turn applies when bit 16 is set and bit 32 is clear. It moves the positions but
    // not the texture coordinates, so the picture turns on the dome.
    const double offset = (viewMode & 0x30) == 0x10 ? 90.0 : 0.0;
    const double deg = M_PI / 180.0;
    // The grid: positions on the dome and their texture coordinates, row-major.
    std::vector<float> grid(static_cast<size_t>(STACKS + 1) * (SLICES + 1) * 3);
    std::vector<float> gridUv(grid.size());
    const float k = 1.0f - trimAngle / (depression + 90.0f);
    const float kx = aspect == 1.0f ? k : 0.85f * k;
    const float ky = aspect == 1.0f ? k : 1.1f * k;
    // This is the whole polar angle in radians, not one step: depression 17 and trim 0 give 107
    // degrees, which the loop divides among the rows.
    const double polarStep = M_PI / 2.0 * (depression + 90.0f - trimAngle) / 90.0;
    for (int i = 0; i <= STACKS; ++i) {
        const float phi = static_cast<float>(i * polarStep / STACKS);
        // Runs from 0 at the pole to 1 at the last row, but not evenly: row 40 of 80 gives about
        // 0.373. The 53.5 degrees stay fixed whatever the depression is.
        const double radial =
            std::tan(static_cast<double>(i) / STACKS * 53.5 * deg) / std::tan(53.5 * deg);
        for (int j = 0; j <= SLICES; ++j) {
            const float theta = static_cast<float>((j * 360.0 / SLICES + offset) * deg);
            const size_t at = (static_cast<size_t>(i) * (SLICES + 1) + j) * 3;
            grid[at] = static_cast<float>(10.0 * std::cos(theta) * std::sin(phi));
            grid[at + 1] = static_cast<float>(10.0 * std::cos(phi));
            grid[at + 2] = static_cast<float>(10.0 * std::sin(theta) * std::sin(phi));
            const float alpha = static_cast<float>(-360.0 * j / SLICES * deg);
            const double u = cx_ + 0.5 * radial * kx * std::sin(alpha);
            const double v = (1.0 - cy_) - 0.5 * radial * ky * std::cos(alpha);
            gridUv[at] = CalcUVWithCalibX(static_cast<float>(u));
            gridUv[at + 1] = CalcUVWithCalibY(static_cast<float>(v));
            gridUv[at + 2] = 0.0f;
        }
    }
    vertices_.reserve(static_cast<size_t>(2) * 9 * STACKS * SLICES);
    uvs_.reserve(vertices_.capacity());
    const auto emit = [&](int i, int j) {
        const size_t at = (static_cast<size_t>(i) * (SLICES + 1) + j) * 3;
        vertices_.insert(vertices_.end(), {grid[at], grid[at + 1], grid[at + 2]});
        uvs_.insert(uvs_.end(), {gridUv[at], gridUv[at + 1], gridUv[at + 2]});
    };
    // The repeated points join the rows through triangles of no area. They also make each later
    // row start its pairs at an even index (row 1 at 164), which keeps the winding that
    // DomeExpander's culling relies on. getPrimitiveNum is a separate formula and must follow a
    // change here.
    for (int r = 0; r < STACKS; ++r) {
        if (r > 0) {
            emit(r + 1, 0);
        }
        for (int m = 0; m <= SLICES; ++m) {
            emit(r + 1, m);
            emit(r, m);
        }
        emit(r, SLICES);
    }
}

}  // namespace renderer
