/*
 * Computes on the CPU, for each output pixel and lens, which source pixel to read and how opaque
 * it is. prepare runs the costly lens and rotation maths in vertex once per mesh point and keeps
 * the results in grid_. row then interpolates that grid for one output line and turns the angle
 * into an opacity through alphaOf. prepare has to run first, and again whenever settings or sizes
 * change; row changes no member state. Lens index 0 is the 235 lens and index 1 the 155 lens.
 */
#include "stitching/RollingShutterLookups.h"

#include <algorithm>
#include <cmath>

#include "renderer/LensCompensation.h"
#include "stitching/DualToEq2Primitive.h"

namespace stitching {

namespace {

constexpr float kPi = 3.14159265358979f;

// The shader's lens model and half field of view of each lens (235, 155) per camera type.
int lensModel(bool is235, int type) {
    return DualToEq2Primitive::lensModel(
        type, is235 ? DualToEq2Primitive::kLens235 : DualToEq2Primitive::kLens155);
}
float halfAngle(bool is235, int type) {
    return DualToEq2Primitive::lensHalfAngle(
        type, is235 ? DualToEq2Primitive::kLens235 : DualToEq2Primitive::kLens155);
}

// Where vertex (i, j) of the grid sits in the strip: row j's second vertices, the last row's
// from the row below it as its first.
int stripIndex(int i, int j, int columns, int rows) {
    // Blocks after the first carry one extra leading vertex, skipped by the + 1 below, and the
    // first block is one entry shorter. With 4 columns and 3 rows, perRow is 12: point (2, 0) is
    // entry 5, (2, 1) is 11 + 1 + 4 + 1 = 17, and (2, 3) is 23 + 1 + 4 = 28.
    const int perRow = 2 * columns + 4;
    const int row = std::min(j, rows - 1);
    const int start = row == 0 ? 0 : perRow - 1 + (row - 1) * perRow;
    return start + (row > 0 ? 1 : 0) + 2 * i + (j < rows ? 1 : 0);
}

}  // namespace

void RollingShutterLookups::vertex(const Settings& s, int lens, float x, float y, float sensorRow,
                                   float* uv, float* angleDeg) {
    const bool is235 = lens == 0;
    // Mesh x and y from -1 to 1 become longitude 0 to 2 pi and latitude -pi/2 to pi/2. The mesh
    // centre (0, 0) looks along -z.
    const float lon = (x + 1.0f) * kPi;
    const float lat = y * kPi * 0.5f;
    float d[3] = {std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)};
    if (s.table != nullptr) {
        // The sensor row band of this vertex, between two neighbouring table rows.
        const float row = std::clamp(sensorRow, 0.0f, 127.0f);
        const int r0 = static_cast<int>(std::floor(row));
        // The last row is blended with itself, which keeps the read inside the 128 matrices. A
        // sensor row of 40.25 takes 0.75 of row 40 and 0.25 of row 41.
        const int r1 = std::min(r0 + 1, 127);
        const float f = row - static_cast<float>(r0);
        const float* a = s.table + 16 * r0;
        const float* b = s.table + 16 * r1;
        float turned[3];
        for (int k = 0; k < 3; ++k) {
            const float ta = a[k] * d[0] + a[4 + k] * d[1] + a[8 + k] * d[2];
            const float tb = b[k] * d[0] + b[4 + k] * d[1] + b[8 + k] * d[2];
            // Blending two rotated vectors can shorten the result, but that does no harm: the
            // angles below come from atan2, which depends only on ratios.
            turned[k] = ta * (1.0f - f) + tb * f;
        }
        std::copy(turned, turned + 3, d);
    }
    const float* m = s.rotation[lens];
    float l[3];
    for (int k = 0; k < 3; ++k) {
        l[k] = m[k] * d[0] + m[4 + k] * d[1] + m[8 + k] * d[2];
    }
    const float side = std::hypot(l[0], l[1]);
    // The 235 lens looks along +z and the 155 lens along -z, so theta is the angle from each
    // lens's own axis.
    const float theta = is235 ? std::atan2(side, l[2]) : std::atan2(side, -l[2]);
    const float phi = is235 ? std::atan2(-l[1], -l[0]) : std::atan2(-l[1], l[0]);
    const int model = lensModel(is235, s.cameraType);
    float r = model == 0 ? 0.0f
                         : std::clamp(static_cast<float>(renderer::lensModelRadius(model, theta)),
                                      0.0f, 1.0f);
    float offset[2] = {0.0f, 0.0f};
    // Calibration shifts and scales only the 235 lens. A zoom of zero or less leaves the radius
    // alone.
    if (is235 && s.calibrated) {
        offset[0] = s.pan;
        offset[1] = s.tilt;
        if (s.zoom > 0.0f) {
            r /= s.zoom;
        }
    }
    // The two lens circles lie side by side, the 155 one centred at u = 0.25 and the 235 one at
    // 0.75. A radius of 1 spans 0.25 in u but 0.5 in v; uncalibrated, r = 1 with phi = 0 puts the
    // 235 lens at (1.0, 0.5).
    uv[0] = (is235 ? 0.75f : 0.25f) + offset[0] + 0.25f * r * std::cos(phi);
    uv[1] = 0.5f + offset[1] - 0.5f * r * std::sin(phi);
    *angleDeg = theta * (180.0f / kPi);
}

// Everything row and alphaOf need is copied into members, so the arrays that the settings point to
// are used only during this call.
void RollingShutterLookups::prepare(const Settings& s, int width, int height, int sourceWidth,
                                    int sourceHeight) {
    width_ = width;
    height_ = height;
    columns_ = s.columns;
    rows_ = s.rows;
    alpha_ = s.alpha;
    // The minimum width keeps the division by seamHigh_ - seamLow_ in alphaOf away from zero. A
    // position of 70 with a width of 10 gives a seam from 65 to 75 degrees.
    const float halfWidth = std::max(s.tranceAngleDeg, 0.01f) * 0.5f;
    seamLow_ = s.stitchPosDeg - halfWidth;
    seamHigh_ = s.stitchPosDeg + halfWidth;
    const size_t points = static_cast<size_t>(columns_ + 1) * static_cast<size_t>(rows_ + 1);
    for (int lens = 0; lens < kLenses; ++lens) {
        firstRow_[lens] = s.firstRow[lens];
        endRow_[lens] = s.endRow[lens];
        halfAngle_[lens] = halfAngle(lens == 0, s.cameraType);
        grid_[lens].resize(points);
        for (int j = 0; j <= rows_; ++j) {
            for (int i = 0; i <= columns_; ++i) {
                const int at = stripIndex(i, j, columns_, rows_);
                float uv[2];
                float angle = 0.0f;
                vertex(s, lens, s.positions[3 * at], s.positions[3 * at + 1],
                       s.sensorRows[3 * at + lens], uv, &angle);
                // Taking off 0.5 puts whole numbers at pixel centres: u = 0.5 in a source 1920
                // wide becomes 959.5, midway between pixels 959 and 960.
                grid_[lens][static_cast<size_t>(j) * (columns_ + 1) + i] =
                    Value{uv[0] * static_cast<float>(sourceWidth) - 0.5f,
                          uv[1] * static_cast<float>(sourceHeight) - 0.5f, angle};
            }
        }
    }
}

uint8_t RollingShutterLookups::alphaOf(int lens, float angleDeg) const {
    float a = angleDeg <= halfAngle_[lens] ? 1.0f : 0.0f;
    if (lens == 1) {
        // The 155 lens, drawn over the other, fades out across the seam.
        const float t = std::clamp((angleDeg - seamLow_) / (seamHigh_ - seamLow_), 0.0f, 1.0f);
        // This smooth step has no slope at either seam edge, so the fade starts and ends softly.
        // At 70 degrees in a 65 to 75 seam, within the lens's half angle and with alpha_ 1, the
        // result is 127.5 + 0.5, stored as 128.
        a *= 1.0f - t * t * (3.0f - 2.0f * t);
    }
    // Rounded as the map pass's alpha is read (half away from zero; the value is not negative).
    return static_cast<uint8_t>(std::clamp(a * alpha_ * 255.0f, 0.0f, 255.0f) + 0.5f);
}

void RollingShutterLookups::row(int y, StitchRemap::Lookup* lens0,
                                StitchRemap::Lookup* lens1) const {
    // The pixel centre in mesh units; y grows up the mesh, down the picture.
    const double meshY = 1.0 - 2.0 * (y + 0.5) / height_;
    const double fj = (meshY + 1.0) * 0.5 * rows_;
    // Picture row 0 falls in the top mesh row: with height 960 and 48 mesh rows, fj is 47.975, so
    // j is 47 and b is 0.975. The clamp keeps row j + 1 inside the grid.
    const int j = std::clamp(static_cast<int>(std::floor(fj)), 0, rows_ - 1);
    const float b = static_cast<float>(fj - j);
    const double perPixel = static_cast<double>(columns_) / width_;
    for (int lens = 0; lens < kLenses; ++lens) {
        StitchRemap::Lookup* out = lens == 0 ? lens0 : lens1;
        if (j < firstRow_[lens] || j >= endRow_[lens]) {
            for (int x = 0; x < width_; ++x) {
                // Only alpha is written for a mesh row this lens does not cover; x and y keep
                // their old contents, so a reader must check alpha first.
                out[x].alpha = 0;
            }
            continue;
        }
        const Value* low = grid_[lens].data() + static_cast<size_t>(j) * (columns_ + 1);
        const Value* high = low + columns_ + 1;
        for (int x = 0; x < width_; ++x) {
            const double fi = (x + 0.5) * perPixel;
            const int i = std::clamp(static_cast<int>(fi), 0, columns_ - 1);
            const float a = static_cast<float>(fi - i);
            const Value& f00 = low[i];
            const Value& f10 = low[i + 1];
            const Value& f01 = high[i];
            const Value& f11 = high[i + 1];
            // The cell's two triangles meet on its (0, 0)-(1, 1) diagonal.
            Value v;
            // Each side interpolates within its own triangle, and on the diagonal both give the
            // same value. For a = 0.25 and b = 0.75 the weights are 0.25 for f00, 0.5 for f01 and
            // 0.25 for f11.
            if (b >= a) {
                v.x = f00.x + a * (f11.x - f01.x) + b * (f01.x - f00.x);
                v.y = f00.y + a * (f11.y - f01.y) + b * (f01.y - f00.y);
                v.angle = f00.angle + a * (f11.angle - f01.angle) + b * (f01.angle - f00.angle);
            } else {
                v.x = f00.x + a * (f10.x - f00.x) + b * (f11.x - f10.x);
                v.y = f00.y + a * (f10.y - f00.y) + b * (f11.y - f10.y);
                v.angle = f00.angle + a * (f10.angle - f00.angle) + b * (f11.angle - f10.angle);
            }
            out[x].alpha = alphaOf(lens, v.angle);
            // Positions are fixed point with 8 fractional bits, so 100.5 becomes 25728. They are
            // not clamped to the source here and can be negative: -0.5 becomes -128.
            out[x].x = static_cast<int32_t>(std::lrint(v.x * 256.0f));
            out[x].y = static_cast<int32_t>(std::lrint(v.y * 256.0f));
        }
    }
}

}  // namespace stitching
