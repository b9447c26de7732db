/*
 * Turns two short lists of measured points into full lookup tables for the gamma curve and its
 * inverse. build() merges the lists into one set of rising points, lays a smooth curve through
 * them, samples it forwards for gamma and by bisection for the inverse, and then thins both tables
 * for the shader. tables() runs this once, on first use, and the public functions read from that
 * result.
 */
#include "renderer/GammaTable.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace renderer {

namespace {

// Known points of the curve: (linear, encoded) from the gamma rows, (encoded, linear) from the
// inverse rows. Both sets describe one curve, so they are merged into one monotone curve that
// both tables are read from; every known point is met exactly.
constexpr double kGammaRows[][2] = {
    {0, 0.00},     {1, 1.74},     {2, 6.98},     {4, 20.44},    {8, 40.63},    {16, 70.79},
    {24, 94.97},   {32, 115.91},  {40, 134.60},  {48, 150.56},  {56, 163.02},  {64, 174.49},
    {72, 184.46},  {80, 193.18},  {88, 200.91},  {96, 207.89},  {104, 214.12}, {112, 219.35},
    {120, 224.09}, {128, 228.33}, {144, 235.31}, {152, 238.05}, {160, 240.79}, {168, 242.79},
    {176, 244.78}, {184, 246.52}, {192, 248.02}, {200, 249.27}, {208, 250.51}, {216, 251.51},
    {224, 252.51}, {232, 253.26}, {240, 254.00}, {248, 254.50}, {255, 255.00}};
constexpr double kDegammaRows[][2] = {
    {0, 0.00},     {1, 0.57},     {2, 1.05},     {4, 1.43},     {8, 2.15},    {16, 3.31},
    {24, 4.65},    {32, 6.17},    {40, 7.86},    {48, 9.74},    {56, 11.78},  {64, 13.98},
    {72, 16.35},   {80, 18.84},   {88, 21.50},   {96, 24.38},   {104, 27.29}, {112, 30.43},
    {120, 33.64},  {128, 37.06},  {144, 44.34},  {152, 48.96},  {160, 53.98}, {168, 59.33},
    {176, 65.21},  {184, 71.63},  {192, 78.81},  {200, 86.84},  {208, 96.15}, {216, 106.85},
    {224, 119.82}, {232, 135.86}, {240, 157.82}, {248, 191.92}, {255, 255.00}};

// A monotone piecewise cubic (Fritsch-Carlson) through strictly increasing points.
class MonotoneCurve {
public:
    // Needs at least two points with strictly rising x, because each slope divides by the x
    // distance. d holds the slopes between neighbours, m_ the tangent at each point.
    explicit MonotoneCurve(std::vector<std::pair<double, double>> points)
        : p_(std::move(points)), m_(p_.size()) {
        const size_t n = p_.size();
        std::vector<double> d(n - 1);
        for (size_t i = 0; i + 1 < n; ++i) {
            d[i] = (p_[i + 1].second - p_[i].second) / (p_[i + 1].first - p_[i].first);
        }
        m_[0] = d[0];
        m_[n - 1] = d[n - 2];
        for (size_t i = 1; i + 1 < n; ++i) {
            // The harmonic mean leans towards the flatter side, which keeps the cubic from
            // overshooting: slopes 1 and 3 give 1.5, not 2. A flat side or a change of direction
            // gives 0.
            m_[i] = (d[i - 1] * d[i] <= 0.0) ? 0.0 : 2.0 / (1.0 / d[i - 1] + 1.0 / d[i]);
        }
    }

    // Outside the known points the end values are held. Inside, a cubic Hermite segment is
    // evaluated with t running from 0 to 1.
    double operator()(double x) const {
        if (x <= p_.front().first) {
            return p_.front().second;
        }
        if (x >= p_.back().first) {
            return p_.back().second;
        }
        const auto upper = std::upper_bound(p_.begin(), p_.end(), x,
                                            [](double v, const auto& p) { return v < p.first; });
        // upper_bound finds the first point beyond x, so the one before it starts the segment. An
        // x equal to a point gives t = 0 and returns that point's value.
        const size_t i = static_cast<size_t>(upper - p_.begin()) - 1;
        const double h = p_[i + 1].first - p_[i].first;
        const double t = (x - p_[i].first) / h;
        const double t2 = t * t;
        const double t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * p_[i].second + (t3 - 2 * t2 + t) * h * m_[i] +
               (-2 * t3 + 3 * t2) * p_[i + 1].second + (t3 - t2) * h * m_[i + 1];
    }

    // The x whose value is y, by bisection (the curve is non-decreasing).
    double inverse(double y) const {
        // Sixty halvings shrink a range of 255 below what a double can resolve at most values. A y
        // outside the curve ends up at the nearer end.
        double lo = p_.front().first;
        double hi = p_.back().first;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            if ((*this)(mid) < y) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        return 0.5 * (lo + hi);
    }

private:
    std::vector<std::pair<double, double>> p_;
    std::vector<double> m_;
};

struct Tables {
    float gamma[GammaTable::kSize];
    float degamma[GammaTable::kSize];
    float gamma2[GammaTable::kShaderSize];
    float degamma2[GammaTable::kShaderSize];
};

double twoDecimals(double v) {
    return std::round(v * 100.0) / 100.0;
}

Tables build() {
    std::vector<std::pair<double, double>> points;
    for (const auto& row : kGammaRows) {
        points.emplace_back(row[0], row[1]);
    }
    for (const auto& row : kDegammaRows) {
        // Columns are swapped here, so that the row (128, 37.06) joins the gamma rows as linear
        // 37.06, encoded 128.
        points.emplace_back(row[1], row[0]);
    }
    std::sort(points.begin(), points.end());
    std::vector<std::pair<double, double>> increasing;
    for (const auto& p : points) {
        // A point is kept if it rises in both coordinates. (0, 0) and (255, 255) stand in both
        // lists; a second copy would make a slope divide by zero.
        if (increasing.empty() ||
            (p.first > increasing.back().first && p.second > increasing.back().second)) {
            increasing.push_back(p);
        }
    }
    const MonotoneCurve curve(increasing);
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        t.gamma[i] = static_cast<float>(twoDecimals(curve(i)));
        t.degamma[i] = static_cast<float>(twoDecimals(curve.inverse(i)));
    }
    // The known rows stand exactly as given.
    for (const auto& row : kGammaRows) {
        t.gamma[static_cast<int>(row[0])] = static_cast<float>(row[1]);
    }
    for (const auto& row : kDegammaRows) {
        t.degamma[static_cast<int>(row[0])] = static_cast<float>(row[1]);
    }
    // Entry 256 must be filled before the loop below, whose last step, j = 128, reads index 256;
    // it would otherwise copy a zero.
    t.gamma[256] = t.gamma[255];
    t.degamma[256] = t.degamma[255];
    for (int j = 0; j < GammaTable::kShaderSize; ++j) {
        t.gamma2[j] = t.gamma[2 * j];
        t.degamma2[j] = t.degamma[2 * j];
    }
    return t;
}

const Tables& tables() {
    // Initialisation of a function-local static is thread-safe, so concurrent first callers wait
    // for one build.
    static const Tables t = build();
    return t;
}

}  // namespace

const float* GammaTable::gammaLut() {
    return tables().gamma;
}
const float* GammaTable::degammaLut() {
    return tables().degamma;
}

// A byte cannot index past 255, so no range check is needed; 128 gives 37.06.
float degamma(uint8_t value) {
    return tables().degamma[value];
}

// The destination must have room for 129 floats.
void getGammaLut(float* out) {
    if (out != nullptr) {
        std::copy(tables().gamma2, tables().gamma2 + GammaTable::kShaderSize, out);
    }
}

void getDegammaLut(float* out) {
    if (out != nullptr) {
        std::copy(tables().degamma2, tables().degamma2 + GammaTable::kShaderSize, out);
    }
}

}  // namespace renderer
