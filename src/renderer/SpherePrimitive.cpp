/*
 * Builds a sphere of radius 1 as one triangle strip, band by band from the top pole down. The
 * constructor fills the positions and a base set of lookups; uvs_ gets its content from
 * appendUvSet, which leaves the base set unchanged, so further sets can follow.
 */
#include "renderer/SpherePrimitive.h"

#include <cmath>

namespace renderer {

namespace {

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

SpherePrimitive::SpherePrimitive(CGPoint centre, float calibX, float calibY, float calibScale,
                                 int columns, int rows, int drawnColumns)
    : columns_(columns), rows_(rows), primitiveNum_((2 * drawnColumns + 4) * rows_ - 1) {
    cx_ = centre.x;
    cy_ = centre.y;
    SetCalib(calibX, calibY, calibScale);
    // A band takes 2 * drawnColumns + 4 vertices, the first one less: 4 drawn columns and 2 rows
    // give 11 + 12 = 23.
    const size_t n = static_cast<size_t>(primitiveNum_);
    vertices_.reserve(n * 3);
    lookups_.reserve(n * 3);
    const float rowStep = 180.0f / static_cast<float>(rows_);
    const float columnStep = 360.0f / static_cast<float>(columns_);
    auto push = [&](int column, float latDeg) {
        const float lonDeg = -columnStep * static_cast<float>(column);
        const double lat = static_cast<double>(latDeg * kPi / 180.0f);
        const double lon = static_cast<double>(lonDeg * kPi / 180.0f);
        vertices_.push_back(static_cast<float>(std::cos(lat) * std::cos(lon)));
        vertices_.push_back(static_cast<float>(std::sin(lat)));
        vertices_.push_back(static_cast<float>(std::cos(lat) * std::sin(lon)));
        lookups_.push_back(static_cast<float>(column) / static_cast<float>(columns_));
        // Runs from 0 at the top pole to 1 at the bottom one.
        lookups_.push_back((90.0f - latDeg) / 180.0f);
        lookups_.push_back(1.0f);
    };
    for (int j = 0; j < rows_; ++j) {
        const float upper = 90.0f - static_cast<float>(j) * rowStep;
        const float lower = 90.0f - static_cast<float>(j + 1) * rowStep;
        // This repeated vertex and the one closing the band before make triangles without area
        // that join the bands. Being two, they keep the winding the same from band to band, which
        // culling relies on.
        if (j > 0) {
            push(0, lower);
        }
        for (int i = 0; i <= drawnColumns; ++i) {
            push(i, lower);
            push(i, upper);
        }
        push(drawnColumns, upper);
    }
}

void SpherePrimitive::appendUvSet(float shift, bool turned) {
    for (size_t k = 0; k < lookups_.size(); k += 3) {
        uvs_.push_back(lookups_[k] + shift);
        // Turned mirrors the lookup top to bottom: 0.25 becomes 0.75.
        uvs_.push_back(turned ? 1.0f - lookups_[k + 1] : lookups_[k + 1]);
        uvs_.push_back(lookups_[k + 2]);
    }
}

}  // namespace renderer
