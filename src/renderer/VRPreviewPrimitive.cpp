#include "renderer/VRPreviewPrimitive.h"

#include <algorithm>
#include <cmath>

namespace renderer {

namespace {

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

VRPreviewPrimitive::VRPreviewPrimitive(CGPoint centre, float aspect, float calibX, float calibY,
                                       float calibScale, int columns, int rows)
    : columns_(std::max(1, columns)),
      rows_(std::max(1, rows)),
      primitiveNum_((2 * columns_ + 4) * rows_ - 1) {
    (void)aspect;
    cx_ = centre.x;
    cy_ = centre.y;
    SetCalib(calibX, calibY, calibScale);
    vertices_.reserve(static_cast<size_t>(primitiveNum_) * 3);
    std::vector<float> upright;
    upright.reserve(static_cast<size_t>(primitiveNum_) * 3);
    const float rowStep = 180.0f / static_cast<float>(rows_);
    const float columnStep = 360.0f / static_cast<float>(columns_);
    auto push = [&](int column, float latDeg) {
        const float lonDeg = -columnStep * static_cast<float>(column);
        const double lat = static_cast<double>(latDeg * kPi / 180.0f);
        const double lon = static_cast<double>(lonDeg * kPi / 180.0f);
        vertices_.push_back(static_cast<float>(std::cos(lat) * std::cos(lon)));
        vertices_.push_back(static_cast<float>(std::sin(lat)));
        vertices_.push_back(static_cast<float>(std::cos(lat) * std::sin(lon)));
        upright.push_back(static_cast<float>(column) / static_cast<float>(columns_));
        upright.push_back((90.0f - latDeg) / 180.0f);
        upright.push_back(1.0f);
    };
    for (int j = 0; j < rows_; ++j) {
        const float upper = 90.0f - static_cast<float>(j) * rowStep;
        const float lower = 90.0f - static_cast<float>(j + 1) * rowStep;
        if (j > 0) {
            push(0, lower);
        }
        for (int i = 0; i <= columns_; ++i) {
            push(i, lower);
            push(i, upper);
        }
        push(columns_, upper);
    }
    uvs_ = upright;
    uvs_.reserve(upright.size() * 2);
    for (size_t k = 0; k < upright.size(); k += 3) {
        uvs_.push_back(upright[k]);
        uvs_.push_back(1.0f - upright[k + 1]);
        uvs_.push_back(upright[k + 2]);
    }
}

}  // namespace renderer
