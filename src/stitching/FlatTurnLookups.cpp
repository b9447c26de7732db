#include "stitching/FlatTurnLookups.h"

#include <algorithm>
#include <cmath>

namespace stitching {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Above the largest negative lookup (half a texel, in 1/256 texel).
constexpr int32_t kBias = 4096;

// The arc tangent of y / x over the four quadrants as the shader compiler builds it: on the
// left half-plane the axes turned by a quarter, the ratio brought to 0..1, an odd polynomial of
// degree 11, the sign of y. Branch-free, so that a row of it vectorises.
inline float shaderAtan2(float y, float x) {
    const bool flip = x <= 0.0f;
    const float s = flip ? std::fabs(x) : y;
    const float t = flip ? y : std::fabs(x);
    const float tangent = std::fabs(x) == std::fabs(y) ? 1.0f : std::fabs(s / t);
    const bool small = tangent <= 1.0f;
    const float u = small ? tangent : 1.0f / tangent;
    const float u2 = u * u;
    float p = -0.0121323213173444f;
    p = p * u2 + 0.0536813784310406f;
    p = p * u2 - 0.1173503194786851f;
    p = p * u2 + 0.1938924977115610f;
    p = p * u2 - 0.3326756418091246f;
    p = p * u2 + 0.9999793128310355f;
    const float arc =
        std::fabs(u * p + (small ? 0.0f : -1.57079633f)) + (flip ? 1.57079633f : 0.0f);
    return std::signbit(y) ? -arc : arc;
}

// The arc sine as the shader compiler builds it.
inline float shaderAsin(float x) {
    const float ax = std::fabs(x);
    const float r =
        1.57079633f -
        std::sqrt(1.0f - ax) *
            (1.57079633f + ax * (0.78539816f - 1.0f + ax * (0.086566724f + ax * -0.03102955f)));
    return x < 0.0f ? -r : r;
}

}  // namespace

void FlatTurnLookups::prepare(int width, int height, const float* rotation16) {
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        cosLon_.resize(static_cast<size_t>(width));
        sinLon_.resize(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) {
            const double lon = -2.0 * kPi * (x + 0.5) / width;
            cosLon_[x] = static_cast<float>(std::cos(lon));
            sinLon_[x] = static_cast<float>(std::sin(lon));
        }
    }
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            m_[column * 3 + row] = rotation16[column * 4 + row];
        }
    }
}

void FlatTurnLookups::row(int y, StitchRemap::Lookup* lens0, StitchRemap::Lookup* lens1) const {
    const double lat = kPi * ((y + 0.5) / height_ - 0.5);
    const float cl = static_cast<float>(std::cos(lat));
    const float sl = static_cast<float>(std::sin(lat));
    // The seen direction (cos lat cos lon, sin lat, cos lat sin lon) against each column of the
    // rotation: the transposed rotation's image of it.
    float ax[3];
    float az[3];
    float b[3];
    for (int i = 0; i < 3; ++i) {
        ax[i] = cl * m_[i * 3 + 0];
        b[i] = sl * m_[i * 3 + 1];
        az[i] = cl * m_[i * 3 + 2];
    }
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    const float* __restrict cosLon = cosLon_.data();
    const float* __restrict sinLon = sinLon_.data();
    for (int x = 0; x < width_; ++x) {
        const float px = ax[0] * cosLon[x] + az[0] * sinLon[x] + b[0];
        const float py = ax[1] * cosLon[x] + az[1] * sinLon[x] + b[1];
        const float pz = ax[2] * cosLon[x] + az[2] * sinLon[x] + b[2];
        float s = -shaderAtan2(pz, px) * (1.0f / (2.0f * 3.14159265f));
        s = s < 0.0f ? s + 1.0f : s;
        const float t = 0.5f + shaderAsin(std::clamp(py, -1.0f, 1.0f)) * (1.0f / 3.14159265f);
        // Rounded to 1/256 texel; the offset keeps the value positive, so truncation rounds.
        lens1[x].x = static_cast<int32_t>((s * w - 0.5f) * 256.0f + (0.5f + kBias)) - kBias;
        lens1[x].y = static_cast<int32_t>((t * h - 0.5f) * 256.0f + (0.5f + kBias)) - kBias;
        lens1[x].alpha = 255;
    }
    if (lens0 != nullptr) {
        for (int x = 0; x < width_; ++x) {
            lens0[x].alpha = 0;
        }
    }
}

void FlatTurnLookups::exact(double x, double y, double* sx, double* sy) const {
    const double lon = -2.0 * kPi * (x + 0.5) / width_;
    const double lat = kPi * ((y + 0.5) / height_ - 0.5);
    const double seen[3] = {std::cos(lat) * std::cos(lon), std::sin(lat),
                            std::cos(lat) * std::sin(lon)};
    double p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = m_[i * 3] * seen[0] + m_[i * 3 + 1] * seen[1] + m_[i * 3 + 2] * seen[2];
    }
    double s = -std::atan2(p[2], p[0]) / (2.0 * kPi);
    s -= std::floor(s);
    const double t = 0.5 + std::asin(std::clamp(p[1], -1.0, 1.0)) / kPi;
    *sx = s * width_ - 0.5;
    *sy = t * height_ - 0.5;
}

}  // namespace stitching
