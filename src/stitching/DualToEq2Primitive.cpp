/*
 * Builds the stitch's vertex arrays once, in the constructor, after reading calibration and camera
 * type from the store. The arrays come from TriangleStrip::build with the same column and row
 * counts, so one vertex index means the same grid corner in each of them. Rolling-shutter rows
 * come from calcPos, which turns a direction into a lens's own axes, measures its angle from the
 * lens axis and passes that through the lens model. calcPos reads cameraType_ and rotation235_, so
 * both must be set before buildRollingShutter runs.
 */
#include "stitching/DualToEq2Primitive.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "renderer/ExpanderParam.h"
#include "renderer/LensCompensation.h"
#include "renderer/ZUBMath.h"
#include "stitching/DualToEq2Matrices.h"
#include "stitching/TriangleStrip.h"

namespace stitching {

namespace {

using renderer::ZUBMath;
using Vertex = TriangleStrip::Vertex;

// Depression of each lens's axis below the equator, per engine camera type 1..6.
constexpr float kDepression235[6] = {17.0f, 27.5f, 27.5f, 30.0f, 23.5f, 32.0f};
// A negative value puts the axis angle below 90: type 3 gives 90 - 12.748 = 77.252.
constexpr float kDepression155[6] = {17.0f, 27.5f, -12.748f, -8.559f, -17.5f, -9.5f};
// Half angle and lens model per camera type 1..6.
constexpr float kHalfAngle155[6] = {107.0f, 117.5f, 77.252f, 81.441f, 72.5f, 80.5f};
// In both lens tables the half angle equals 90 plus the depression, for example 90 + 30 = 120 for
// type 4. calcPos divides by the one and correctDistortion multiplies by the other, so the true
// angle reaches the model; change the tables together.
constexpr float kHalfAngle235[6] = {107.0f, 117.5f, 117.5f, 120.0f, 113.5f, 122.0f};
constexpr int kModel155[6] = {1, 2, 3, 5, 7, 9};
constexpr int kModel235[6] = {1, 2, 4, 6, 8, 10};

// Guards the table lookups, which index with type - 1; type 0 would read before the array.
bool knownCameraType(int type) {
    return type >= 1 && type <= 6;
}

std::vector<float> accumulate(float start, float step, int count) {
    return TriangleStrip::accumulate(start, step, count);
}

}  // namespace

DualToEq2Primitive::DualToEq2Primitive(renderer::ExpanderParam* param)
    : DualToEq2Primitive(DEFAULT_X_NUM, DEFAULT_Y_NUM, param) {}

// Counts below 1 are raised to 1 because they later divide the grid steps. nx_ and ny_ are
// declared before primitiveNum_, so they are ready for its formula; the default 256 x 128 grid
// gives 516 * 128 - 1 = 66047 vertices.
DualToEq2Primitive::DualToEq2Primitive(int nx, int ny, renderer::ExpanderParam* param)
    : nx_(std::max(1, nx)),
      ny_(std::max(1, ny)),
      param_(param),
      primitiveNum_((2 * nx_ + 4) * ny_ - 1) {
    // Without a store these values mean no shift and unit scale, and cameraType_ keeps its initial
    // 3.
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    if (param_ != nullptr) {
        param_->GetCalibrationParam(&x, &y, &scale);
        param_->GetCameraType(&cameraType_);
    }
    SetCalib(x, y, scale);
    // The third value comes back as minus pitch; the call below negates it again, so lensRotation
    // receives the pitch with its original sign.
    getFactoryParam(factoryRad_);
    // The stitch shader turns the direction by the 235 lens's matrix; the rows must come from
    // the same place in the circle, so the same proper rotation is used (a mirrored yaw step
    // would put calibrated rows on the wrong side of the lens). Built once: every vertex uses it.
    DualToEq2Matrices::lensRotation(
        DualToEq2Matrices::kSide235, static_cast<float>(ZUBMath::toDegrees(factoryRad_[0])),
        static_cast<float>(ZUBMath::toDegrees(factoryRad_[1])),
        static_cast<float>(ZUBMath::toDegrees(-factoryRad_[2])), rotation235_);
    buildPolygon();
    buildRollingShutter();
    buildSphere();
    buildSphereUv();
}

// Without a store the zeroed calib yields zero angles. A later call may return newer values, but
// the arrays and rotation235_ stay as built.
void DualToEq2Primitive::getFactoryParam(float* out3) const {
    ocvr_factory_calib_t calib{};
    if (param_ != nullptr) {
        param_->GetFactoryCalib(&calib);
    }
    out3[0] = static_cast<float>(ZUBMath::toRadians(calib.yaw));
    out3[1] = static_cast<float>(ZUBMath::toRadians(calib.roll));
    out3[2] = static_cast<float>(ZUBMath::toRadians(-calib.pitch));
}

// The fallback of 90 keeps calcPos's divisor non-zero for an unknown type. A lens value other than
// kLens235 counts as the 155 lens.
float DualToEq2Primitive::lensAxisAngle(int cameraType, int lens) {
    if (!knownCameraType(cameraType)) {
        return 90.0f;
    }
    const float* depression = lens == kLens235 ? kDepression235 : kDepression155;
    return 90.0f + depression[cameraType - 1];
}

// ratio is the angle from the axis as a fraction of the half angle: for type 3 and the 155 lens,
// 0.5 means 38.626 degrees. An unknown type returns 0, which puts each direction at the circle's
// centre.
float DualToEq2Primitive::correctDistortion(float ratio, int cameraType, int lens) {
    if (!knownCameraType(cameraType)) {
        return 0.0f;
    }
    const bool is235 = lens == kLens235;
    const float h = (is235 ? kHalfAngle235 : kHalfAngle155)[cameraType - 1];
    const int model = (is235 ? kModel235 : kModel155)[cameraType - 1];
    const double t = ratio * ZUBMath::toRadians(h);
    // The renderer's models clamp at 1.1; inside a lens circle the radius stops at 1.
    return static_cast<float>(std::min(1.0, renderer::lensModelRadius(model, t)));
}

// A direction outside the lens's field is not rejected: its ratio passes 1 and it still gets a
// position, with the radius held to at most 1. Null outputs are skipped.
float DualToEq2Primitive::calcPos(float lon, float lat, float* x, float* y, float* angleDeg,
                                  int lens) const {
    double a = static_cast<float>(std::sin(static_cast<double>(lon)) * std::cos(lat));
    double b = static_cast<float>(std::sin(static_cast<double>(lat)));
    double c = static_cast<float>(std::cos(static_cast<double>(lon)) * std::cos(lat));
    if (lens == kLens235) {
        const float* m = rotation235_;
        // Column-major product with the 3 x 3 part. Without calibration it gives (-A, -C, -B),
        // which the reordering below turns into axes with b along the lens axis.
        const double lx = m[0] * a + m[4] * b + m[8] * c;
        const double ly = m[1] * a + m[5] * b + m[9] * c;
        const double lz = m[2] * a + m[6] * b + m[10] * c;
        // Its axis is -B: with no calibration this is (A, -B, C).
        a = -lx;
        b = lz;
        c = -ly;
    } else {
        a = -a;
    }
    const double phi = std::atan2(c, a);
    // theta runs from 0 on the axis to pi behind the lens. atan2 stays accurate near the axis,
    // where an arc cosine would lose precision.
    const double theta = std::atan2(std::sqrt(a * a + c * c), b);
    if (angleDeg != nullptr) {
        *angleDeg = static_cast<float>(ZUBMath::toDegrees(theta));
    }
    const float ratio =
        static_cast<float>(theta / ZUBMath::toRadians(lensAxisAngle(cameraType_, lens)));
    const float r = correctDistortion(ratio, cameraType_, lens);
    if (x != nullptr) {
        *x = static_cast<float>(std::cos(phi) * r);
    }
    if (y != nullptr) {
        *y = static_cast<float>(std::sin(phi) * r);
    }
    return r;
}

// Row j runs upward from y = -1, matching the latitudes in buildRollingShutter, so each vertex
// carries the table row of its own direction.
void DualToEq2Primitive::buildPolygon() {
    const std::vector<float> xs = accumulate(-1.0f, 2.0f / static_cast<float>(nx_), nx_ + 1);
    const std::vector<float> ys = accumulate(-1.0f, 2.0f / static_cast<float>(ny_), ny_ + 1);
    polygon_ = TriangleStrip::build(nx_, ny_, [&](int i, int j, bool upper) {
        return Vertex{xs[i], ys[upper ? j + 1 : j], 0.0f};
    });
}

void DualToEq2Primitive::buildRollingShutter() {
    const float pi = static_cast<float>(ZUBMath::PI);
    const std::vector<float> lats = accumulate(-pi / 2.0f, pi / static_cast<float>(ny_), ny_ + 1);
    const size_t stride = static_cast<size_t>(nx_) + 1;
    auto rowsFor = [&](int lens, float lon0) {
        const std::vector<float> lons =
            accumulate(lon0, 2.0f * pi / static_cast<float>(nx_), nx_ + 1);
        // Each grid point once: the strip visits most of them twice.
        std::vector<float> grid(stride * (static_cast<size_t>(ny_) + 1));
        // By default this is 257 * 129 = 33153 calcPos calls per lens instead of 66047.
        for (int j = 0; j <= ny_; ++j) {
            for (int i = 0; i <= nx_; ++i) {
                float y = 0.0f;
                calcPos(lons[i], lats[j], nullptr, &y, nullptr, lens);
                // Maps y from -1..1 to table rows 127..0: y = 1 gives row 0, y = 0 gives 63.5.
                // Rows stay fractional, and the clamp keeps them inside the 128-row table.
                grid[j * stride + i] =
                    127.0f - std::min(std::max((y + 1.0f) * 0.5f * 127.0f, 0.0f), 127.0f);
            }
        }
        return TriangleStrip::build(nx_, ny_, [&](int i, int j, bool upper) {
            return Vertex{grid[(upper ? j + 1 : j) * stride + i], 0.0f, 0.0f};
        });
    };
    // The two lenses start half a turn apart in longitude, so the same grid column stands for
    // opposite longitudes in the two passes.
    const std::vector<float> rows235 = rowsFor(kLens235, 0.0f);
    const std::vector<float> rows155 = rowsFor(kLens155, -pi);
    rollingShutter_.resize(rows235.size());
    for (size_t v = 0; v < rows235.size(); v += 3) {
        // The 235 lens's row goes first and the 155 lens's second; both sets share one strip
        // order, so index v is the same vertex in each.
        rollingShutter_[v] = rows235[v];
        rollingShutter_[v + 1] = rows155[v];
        rollingShutter_[v + 2] = 0.0f;
    }
}

void DualToEq2Primitive::buildSphere() {
    const float latStep = 180.0f / static_cast<float>(ny_);
    // Holds just the top edge of each band, hence ny_ entries; the lower edge is one latStep down,
    // 1.40625 degrees by default.
    const std::vector<float> tops = accumulate(90.0f, -latStep, ny_);
    // The extra column repeats the first meridian at -360 degrees, so the texture coordinate can
    // reach 1 there instead of jumping back to 0.
    const std::vector<float> azimuths =
        accumulate(0.0f, -360.0f / static_cast<float>(nx_), nx_ + 1);
    sphere_ = TriangleStrip::build(nx_, ny_, [&](int i, int j, bool upper) {
        // The column's first vertex is its bottom one.
        const double phi = ZUBMath::toRadians(upper ? tops[j] - latStep : tops[j]);
        const double lambda = ZUBMath::toRadians(azimuths[i]);
        return Vertex{static_cast<float>(std::cos(phi) * std::cos(lambda)),
                      static_cast<float>(std::sin(phi)),
                      static_cast<float>(std::cos(phi) * std::sin(lambda))};
    });
}

void DualToEq2Primitive::buildSphereUv() {
    const float nx = static_cast<float>(nx_);
    const float ny = static_cast<float>(ny_);
    auto set = [&](bool mirrored) {
        return TriangleStrip::build(nx_, ny_, [&](int i, int j, bool upper) {
            // v grows from 0 at the sphere's top to 1 at its bottom, following buildSphere's
            // bands.
            const float v = static_cast<float>(upper ? j + 1 : j) / ny;
            return Vertex{static_cast<float>(i) / nx, mirrored ? 1.0f - v : v, 1.0f};
        });
    };
    sphereUv_ = set(false);
    const std::vector<float> mirrored = set(true);
    // The mirrored set must follow the upright one directly: it starts at vertex primitiveNum_, or
    // float 3 * primitiveNum_.
    sphereUv_.insert(sphereUv_.end(), mirrored.begin(), mirrored.end());
}

float DualToEq2Primitive::lensHalfAngle(int cameraType, int lens) {
    if (!knownCameraType(cameraType)) {
        return 0.0f;
    }
    return (lens == kLens235 ? kHalfAngle235 : kHalfAngle155)[cameraType - 1];
}

// Reads the same tables as correctDistortion, so the rolling-shutter rows are computed with the
// model reported here. 0 appears in neither table, so it can stand for unknown.
int DualToEq2Primitive::lensModel(int cameraType, int lens) {
    if (!knownCameraType(cameraType)) {
        return 0;
    }
    return (lens == kLens235 ? kModel235 : kModel155)[cameraType - 1];
}

}  // namespace stitching
