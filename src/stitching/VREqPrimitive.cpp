/*
 * Computes the vertex arrays for one lens's band and for the sphere that shows the finished
 * panorama. The constructor builds everything, and the getters then hand out pointers into the
 * vectors. Band positions and texture coordinates are made separately but walk the same grid
 * through TriangleStrip::build, so vertex n of one belongs to vertex n of the other. buildSphere
 * is static and uses no member, which lets VREq2Primitive call it with its own grid.
 */
#include "stitching/VREqPrimitive.h"

#include <cmath>

#include "renderer/BaseExpander.h"
#include "renderer/ZUBMath.h"
#include "stitching/TriangleStrip.h"

namespace stitching {

using renderer::ZUBMath;
using Vertex = TriangleStrip::Vertex;

VREqPrimitive::VREqPrimitive(float, float depressionDeg, float trimAngleDeg, float calibX,
                             float calibY, float calibScale) {
    SetCalib(calibX, calibY, calibScale);
    createPolygonVertices(depressionDeg, trimAngleDeg);
    createUvVertices(depressionDeg);
    buildSphere(columns_, rows_, &sphere_, &sphereUv_);
}

int VREqPrimitive::getPrimitiveNum() const {
    return TriangleStrip::vertexCount(columns_, rows_);
}

void VREqPrimitive::createPolygonVertices(float depressionDeg, float trimAngleDeg) {
    const float dx = 4.0f / static_cast<float>(columns_);
    // A trim angle squeezes the band towards its lower edge, which stays at -1. With depression 10
    // and trim 5 the factor is 1 - 5 / 100 = 0.95, so the top edge falls from 1 to 0.9. The
    // texture rows are not trimmed.
    const float dy =
        2.0f / static_cast<float>(rows_) * (1.0f - trimAngleDeg / (depressionDeg + 90.0f));
    const std::vector<float> xs = TriangleStrip::accumulate(-1.0f, dx, columns_ + 1);
    const std::vector<float> ys = TriangleStrip::accumulate(-1.0f, dy, rows_ + 1);
    polygon_ = TriangleStrip::build(columns_, rows_, [&](int i, int j, bool upper) {
        return Vertex{xs[i], ys[upper ? j + 1 : j], 0.0f};
    });
}

void VREqPrimitive::createUvVertices(float depressionDeg) {
    const float c = depressionDeg + 90.0f;
    // Row j: its lower edge at the normalised angle tout, its upper edge one row nearer the axis.
    std::vector<float> tout(static_cast<size_t>(rows_));
    std::vector<float> tin(static_cast<size_t>(rows_));
    // Walks from the rim (1) to the axis (0) in equal steps. With 128 rows, row 0 spans 1 to
    // 0.9921875 and the last row ends at exactly 0, because 1/128 has an exact binary form.
    float t = 1.0f;
    for (int j = 0; j < rows_; ++j) {
        tout[j] = t;
        tin[j] = t - 1.0f / static_cast<float>(rows_);
        t = tin[j];
    }
    std::vector<float> cx(static_cast<size_t>(columns_ + 1));
    std::vector<float> sy(static_cast<size_t>(columns_ + 1));
    // Each column edge advances 2.8125 degrees, so 256 columns make 720 degrees, two turns round
    // the lens circle. The start at 180 degrees puts edge 0 on the left of the fisheye centre. The
    // factor 0.5 fits a radius of 1 into texture space around 0.5.
    float a = 0.0f;
    for (int k = 0; k <= columns_; ++k) {
        const auto alpha = static_cast<float>(ZUBMath::toRadians(a + 180.0f));
        cx[k] = std::cos(alpha) * 0.5f;
        sy[k] = std::sin(alpha) * 0.5f;
        a += static_cast<float>(stripWidthDeg_);
    }
    uv_ = TriangleStrip::build(columns_, rows_, [&](int k, int j, bool upper) {
        // The corrected radius serves twice: for the texture position and, times c, for the third
        // component. At depression 10 a radius of 1 gives 100 + 810 = 910.
        const float r =
            renderer::BaseExpander::correctDistortion(upper ? tin[j] : tout[j], depressionDeg);
        return Vertex{r * cx[k] + 0.5f, r * sy[k] + 0.5f, r * c + 810.0f};
    });
}

void VREqPrimitive::buildSphere(int columns, int rows, std::vector<float>* positions,
                                std::vector<float>* uvs) {
    const float latStep = 360.0f / static_cast<float>(rows) * 0.5f;
    // Holds only the upper edge of each row; the lower one is found by subtracting latStep, so
    // rows entries are enough. With 128 rows latStep is 1.40625 degrees. Both grid sizes must be
    // above zero, as they are divisors.
    const std::vector<float> tops = TriangleStrip::accumulate(90.0f, -latStep, rows);
    const std::vector<float> longitudes =
        TriangleStrip::accumulate(0.0f, -360.0f / static_cast<float>(columns), columns + 1);
    // The column's first vertex is its lower one.
    *positions = TriangleStrip::build(columns, rows, [&](int k, int j, bool lower) {
        const double phi =
            static_cast<float>(ZUBMath::toRadians(lower ? tops[j] - latStep : tops[j]));
        const double lambda = static_cast<float>(ZUBMath::toRadians(longitudes[k]));
        return Vertex{static_cast<float>(std::cos(phi) * std::cos(lambda)),
                      static_cast<float>(std::sin(phi)),
                      static_cast<float>(std::cos(phi) * std::sin(lambda))};
    });
    *uvs = TriangleStrip::build(columns, rows, [&](int k, int j, bool lower) {
        return Vertex{static_cast<float>(k) / static_cast<float>(columns),
                      static_cast<float>(lower ? j + 1 : j) / static_cast<float>(rows), 1.0f};
    });
}

}  // namespace stitching
