/*
 * Lays a flat grid over the panorama and finds, for each grid vertex, where its direction falls in
 * the fisheye picture. Positions and texture coordinates come from two TriangleStrip::build calls
 * over the same columns and rows, so they pair up vertex by vertex and share the count of
 * getPrimitiveNum. calcPos does the projection for the texture coordinates. The sphere is made by
 * VREqPrimitive::buildSphere on the same grid.
 */
#include "stitching/VREq2Primitive.h"

#include <algorithm>
#include <cmath>

#include "renderer/BaseExpander.h"
#include "renderer/ExpanderParam.h"
#include "renderer/ZUBMath.h"
#include "stitching/TriangleStrip.h"
#include "stitching/VREqPrimitive.h"

namespace stitching {

using renderer::ZUBMath;
using Vertex = TriangleStrip::Vertex;

VREq2Primitive::VREq2Primitive(renderer::ExpanderParam* param, float depressionDeg)
    : VREq2Primitive(DEFAULT_X_NUM, DEFAULT_Y_NUM, param, depressionDeg) {}

VREq2Primitive::VREq2Primitive(int columns, int rows, renderer::ExpanderParam* param,
                               float depressionDeg)
    : columns_(std::max(1, columns)),
      rows_(std::max(1, rows)),
      depressionDeg_(depressionDeg),
      lensAngleDeg_(depressionDeg + 90.0f),
      param_(param) {
    // These defaults (no shift, scale 1) stay in force when there is no param. SetCalib has to
    // precede createUvVertices, which passes its coordinates through CalcUVWithCalibX and
    // CalcUVWithCalibY.
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    if (param_ != nullptr) {
        param_->GetCalibrationParam(&x, &y, &scale);
    }
    SetCalib(x, y, scale);
    createPolygonVertices();
    createUvVertices();
    VREqPrimitive::buildSphere(columns_, rows_, &sphere_, &sphereUv_);
}

int VREq2Primitive::getPrimitiveNum() const {
    return TriangleStrip::vertexCount(columns_, rows_);
}

// Turns the direction into a unit vector with p along the lens axis, then into theta (angle off
// the axis) and psi (angle around it). Longitude 90, latitude 0 gives a = 1, b = 0, p = 0, so
// theta is 90 degrees and psi 0; with a depression of 10 the normalised angle is 90 / 100 = 0.9.
// Null outputs are skipped.
float VREq2Primitive::calcPos(float lon, float lat, float* x, float* y, float* angleDeg) const {
    const double a = std::cos(lat) * std::sin(lon);
    const double b = std::sin(lat);
    const double p = std::cos(lat) * std::cos(lon);
    const double theta = std::atan2(std::sqrt(a * a + b * b), p);
    const double psi = std::atan2(b, a);
    if (angleDeg != nullptr) {
        *angleDeg = static_cast<float>(ZUBMath::toDegrees(theta));
    }
    const float r = renderer::BaseExpander::correctDistortion(
        static_cast<float>(theta / ZUBMath::toRadians(lensAngleDeg_)), depressionDeg_);
    if (x != nullptr) {
        *x = static_cast<float>(std::cos(psi) * r);
    }
    if (y != nullptr) {
        *y = static_cast<float>(std::sin(psi) * r);
    }
    return r;
}

void VREq2Primitive::createPolygonVertices() {
    const std::vector<float> xs =
        TriangleStrip::accumulate(-1.0f, 2.0f / static_cast<float>(columns_), columns_ + 1);
    const std::vector<float> ys =
        TriangleStrip::accumulate(-1.0f, 2.0f / static_cast<float>(rows_), rows_ + 1);
    polygon_ = TriangleStrip::build(columns_, rows_, [&](int i, int j, bool upper) {
        return Vertex{xs[i], ys[upper ? j + 1 : j], 0.0f};
    });
}

void VREq2Primitive::createUvVertices() {
    const auto pi = static_cast<float>(ZUBMath::PI);
    const std::vector<float> lons =
        TriangleStrip::accumulate(-pi, 2.0f * pi / static_cast<float>(columns_), columns_ + 1);
    const std::vector<float> lats =
        TriangleStrip::accumulate(-pi / 2.0f, pi / static_cast<float>(rows_), rows_ + 1);
    // Both lambdas read edge j + 1 for an upper vertex, as in createPolygonVertices; a different
    // choice here would flip each row's texture.
    uv_ = TriangleStrip::build(columns_, rows_, [&](int k, int j, bool upper) {
        float x = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
        calcPos(lons[k], lats[upper ? j + 1 : j], &x, &y, &angle);
        return Vertex{CalcUVWithCalibX(x * 0.5f + 0.5f), CalcUVWithCalibY(y * 0.5f + 0.5f),
                      angle + 810.0f};
    });
}

}  // namespace stitching
