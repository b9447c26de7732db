/*
 * Maps a longitude and latitude grid into the fisheye picture and outlines the part of the frame
 * beyond the lens's field. calcPos does the geometry for both: createUvVertices uses its positions
 * in the circle, createMask only its angle from the lens axis. The constructor lays down the
 * positions first and then their texture coordinates, which are paired by index and must follow
 * the same strip order.
 */
#include "renderer/Eq2Primitive.h"

#include <cmath>

#include "renderer/BaseExpander.h"
#include "renderer/ExpanderParam.h"

namespace renderer {

Eq2Primitive::Eq2Primitive(const CGPoint*, float, int columns, int rows, float viewRange,
                           float cropHeight, float depression, float, float calibX, float calibY,
                           float calibScale, const ExpanderParam* param)
    : BandPrimitive(columns, rows, viewRange,
                    2.0 * static_cast<double>(viewRange / static_cast<float>(columns)), cropHeight,
                    calibX, calibY, calibScale),
      param_(param) {
    // The steps divide a 2 by 2 frame: 128 columns give 0.015625 and 32 rows give 0.0625.
    createFlatRows(2.0f / static_cast<float>(columns_), 2.0f / static_cast<float>(rows_), 0.0f);
    createUvVertices(depression);
}

Eq2Primitive::Eq2Primitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                           float calibX, float calibY, float calibScale, const ExpanderParam* param)
    : Eq2Primitive(centre, aspect, DEFAULT_X_NUM, DEFAULT_Y_NUM,
                   static_cast<float>(DEFAULT_VIEW_RANGE), DEFAULT_CROP_HEIGHT, depression,
                   trimAngle, calibX, calibY, calibScale, param) {}

float Eq2Primitive::calcPos(double longitude, double latitude, float* x, float* y, float c,
                            double* theta) const {
    // With bit 32 set, the pair (a, b) becomes (b, -a), a quarter turn within the picture; p and
    // the angle from the axis stay the same.
    const bool sideways = param_ != nullptr && (param_->viewMode() & 32) != 0;
    const float cl = static_cast<float>(std::cos(latitude));
    const float a = sideways ? static_cast<float>(std::sin(latitude))
                             : static_cast<float>(cl * std::sin(longitude));
    const float b = sideways ? static_cast<float>(-cl * std::sin(longitude))
                             : static_cast<float>(std::sin(latitude));
    const float p = static_cast<float>(cl * std::cos(longitude));
    // atan2 covers the full 0 to 180 degrees, so directions behind the lens keep their true angle.
    const float off =
        static_cast<float>(std::atan2(static_cast<float>(std::sqrt(a * a + b * b)), p));
    const float psi = static_cast<float>(std::atan2(b, a));
    const float offDegrees = static_cast<float>(off * 180.0 / M_PI);
    if (theta != nullptr) {
        *theta = offDegrees;
    }
    // The angle is passed as a fraction of the field's half angle: 90 degrees with depression 17
    // gives 90 / 107, about 0.84. c - 90 is the depression again.
    const float r = BaseExpander::correctDistortion(offDegrees / c, c - 90.0f);
    if (x != nullptr) {
        *x = static_cast<float>(std::cos(psi) * r);
    }
    if (y != nullptr) {
        *y = static_cast<float>(std::sin(psi) * r);
    }
    return r;
}

void Eq2Primitive::createUvVertices(float depression) {
    const float c = depression + 90.0f;
    const float dLon = static_cast<float>(2.0 * M_PI) / static_cast<float>(columns_);
    const float dLat = static_cast<float>(M_PI) / static_cast<float>(rows_);
    const auto emit = [this](float x, float y) {
        uvs_.insert(uvs_.end(),
                    {CalcUVWithCalibX(x * 0.5f + 0.5f), CalcUVWithCalibY(y * 0.5f + 0.5f), 0.0f});
    };
    float lat0 = static_cast<float>(-M_PI / 2.0);
    for (int j = 0; j < rows_; ++j) {
        const float lat1 = lat0 + dLat;
        float lon = static_cast<float>(-M_PI);
        float lastX = 0.0f;
        float lastY = 0.0f;
        for (int k = 0; k <= columns_; ++k, lon += dLon) {
            float x1 = 0.0f;
            float y1 = 0.0f;
            calcPos(lon, lat1, &x1, &y1, c);
            // Rows after the first repeat their first point and every row repeats its last, so the
            // strip passes to the next row without visible triangles.
            if (j > 0 && k == 0) {
                emit(x1, y1);
            }
            emit(x1, y1);
            calcPos(lon, lat0, &lastX, &lastY, c);
            emit(lastX, lastY);
        }
        emit(lastX, lastY);
        // Handing lat1 on unchanged gives the shared edge of two rows exactly the same latitude,
        // without rounding differences.
        lat0 = lat1;
    }
}

int Eq2Primitive::createMask(std::vector<float>* polygon, std::vector<float>* uv, float depression,
                             float) const {
    const float c = depression + 90.0f;
    std::vector<float> points;
    float y = -1.0f;
    // The step is about 2 / 63, so the 64 rows run from y = -1 to 1.
    for (int r = 0; r < MASK_ROWS; ++r, y += 0.031746034f) {
        const float latitude = static_cast<float>(y * (M_PI / 2.0));
        double t = 0.0;
        double step = 180.0;
        bool found = false;
        double rim = 0.0;
        // Halving search over longitude, which works because the angle from the axis grows
        // steadily from 0 to 180 degrees. At latitude 0 with c = 107 it probes 0, 90, 135, 112.5
        // and 101.25, and closes in on 107, a rim of about 0.594.
        for (int probe = 0; probe < 16; ++probe) {
            // The rim is where the direction leaves the lens's field (angle from the axis at
            // least depression + 90): the radial model is not monotonic past it for every lens,
            // so its radius cannot tell.
            double theta = 0.0;
            (void)calcPos(M_PI * t / 180.0, latitude, nullptr, nullptr, c, &theta);
            step /= 2.0;
            if (theta < c) {
                t += step;
            } else {
                rim = t / 180.0;
                found = true;
                t -= step;
            }
        }
        // A latitude that lies wholly inside the field adds no point: with c = 107, those beyond
        // about 73 degrees either way.
        if (found) {
            points.push_back(static_cast<float>(rim));
            points.push_back(y);
        }
    }
    const size_t n = points.size() / 2;
    if (n > 0) {
        // Moving the outermost rim points to x = 1 closes the outline on the frame's edge, where
        // the fan's centre also lies.
        points[0] = 1.0f;
        points[2 * (n - 1)] = 1.0f;
    }
    polygon->clear();
    polygon->insert(polygon->end(), {1.0f, 0.0f, 0.0f});
    for (size_t i = 0; i < n; ++i) {
        polygon->insert(polygon->end(), {points[2 * i], points[2 * i + 1], 0.0f});
    }
    polygon->insert(polygon->end(), {1.0f, 0.0f, 0.0f});
    uv->assign(polygon->size(), 0.0f);
    // The 2 counts the centre, which both opens and closes the fan.
    return static_cast<int>(n + 2);
}

}  // namespace renderer
