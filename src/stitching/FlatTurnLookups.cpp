#include "stitching/FlatTurnLookups.h"

#include <algorithm>
#include <cmath>

namespace stitching {

namespace {

constexpr double kPi = 3.14159265358979323846;

// atan(y / x) over all four quadrants, in radians, without branches (so that a row of it
// vectorises): the ratio of the smaller to the larger side, brought below tan(pi / 8) about
// pi / 4, then the series to z^15 (error under 1e-7 there).
inline float fastAtan2(float y, float x) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float mx = ax > ay ? ax : ay;
    const float mn = ax > ay ? ay : ax;
    const float a = mx > 0.0f ? mn / mx : 0.0f;
    const bool reduced = a > 0.41421356f;
    const float z = reduced ? (a - 1.0f) / (a + 1.0f) : a;
    const float s = z * z;
    float p = -1.0f / 15.0f;
    p = p * s + 1.0f / 13.0f;
    p = p * s - 1.0f / 11.0f;
    p = p * s + 1.0f / 9.0f;
    p = p * s - 1.0f / 7.0f;
    p = p * s + 1.0f / 5.0f;
    p = p * s - 1.0f / 3.0f;
    p = p * s + 1.0f;
    float r = p * z + (reduced ? 0.78539816f : 0.0f);
    r = ay > ax ? 1.57079633f - r : r;
    r = x < 0.0f ? 3.14159265f - r : r;
    return y < 0.0f ? -r : r;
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
        float s = -fastAtan2(pz, px) * (1.0f / (2.0f * 3.14159265f));
        s = s < 0.0f ? s + 1.0f : s;
        const float t = 0.5f + fastAtan2(py, std::sqrt(px * px + pz * pz)) * (1.0f / 3.14159265f);
        lens1[x].x = static_cast<int32_t>(std::lrint((s * w - 0.5f) * 256.0f));
        lens1[x].y = static_cast<int32_t>(std::lrint((t * h - 0.5f) * 256.0f));
        lens1[x].alpha = 255;
        lens0[x].alpha = 0;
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
