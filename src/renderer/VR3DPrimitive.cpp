#include "renderer/VR3DPrimitive.h"

#include <algorithm>
#include <cmath>

namespace renderer {

namespace {

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

VR3DPrimitive::VR3DPrimitive(CGPoint centre, float aspect, float calibX, float calibY,
                             float calibScale, int columns, int rows)
    : columns_(std::max(2, columns)),
      rows_(std::max(1, rows)),
      primitiveNum_((2 * (columns_ / 2) + 4) * rows_ - 1) {
    (void)aspect;
    cx_ = centre.x;
    cy_ = centre.y;
    SetCalib(calibX, calibY, calibScale);
    const int half = columns_ / 2;
    const size_t n = static_cast<size_t>(primitiveNum_);
    vertices_.reserve(n * 3);
    std::vector<float> left;
    left.reserve(n * 3);
    const float rowStep = 180.0f / static_cast<float>(rows_);
    const float columnStep = 360.0f / static_cast<float>(columns_);
    auto push = [&](int column, float latDeg) {
        const float lonDeg = -columnStep * static_cast<float>(column);
        const double lat = static_cast<double>(latDeg * kPi / 180.0f);
        const double lon = static_cast<double>(lonDeg * kPi / 180.0f);
        vertices_.push_back(static_cast<float>(std::cos(lat) * std::cos(lon)));
        vertices_.push_back(static_cast<float>(std::sin(lat)));
        vertices_.push_back(static_cast<float>(std::cos(lat) * std::sin(lon)));
        left.push_back(static_cast<float>(column) / static_cast<float>(columns_));
        left.push_back((90.0f - latDeg) / 180.0f);
        left.push_back(1.0f);
    };
    for (int j = 0; j < rows_; ++j) {
        const float upper = 90.0f - static_cast<float>(j) * rowStep;
        const float lower = 90.0f - static_cast<float>(j + 1) * rowStep;
        if (j > 0) {
            push(0, lower);
        }
        for (int i = 0; i <= half; ++i) {
            push(i, lower);
            push(i, upper);
        }
        push(half, upper);
    }
    uvs_.reserve(n * 12);
    for (int set = 0; set < 4; ++set) {
        const float shift = (set % 2 == 1) ? 0.5f : 0.0f;
        const bool flipped = set >= 2;
        for (size_t k = 0; k < left.size(); k += 3) {
            uvs_.push_back(left[k] + shift);
            uvs_.push_back(flipped ? 1.0f - left[k + 1] : left[k + 1]);
            uvs_.push_back(left[k + 2]);
        }
    }
}

}  // namespace renderer
