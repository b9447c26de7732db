#include "renderer/RingPrimitive.h"

#include <cmath>

namespace renderer {

RingPrimitive::RingPrimitive(const CGPoint* centre, float aspect, int columns, int rows,
                             float viewRange, float depression, float trimAngle, float calibX,
                             float calibY, float calibScale)
    : columns_(columns),
      rows_(rows),
      viewRange_(viewRange),
      stripWidth_(static_cast<double>(viewRange / static_cast<float>(columns))) {
    SetCalib(calibX, calibY, calibScale);
    uv_ = std::make_unique<UvUtil>(getCenter(centre), stripWidth_, CROP_HEIGHT, depression,
                                   trimAngle);
    const size_t room = static_cast<size_t>(18) * columns_ * rows_;
    vertices_.reserve(room);
    uvs_.reserve(room);
    createPolygonVertices(depression, trimAngle);
    createUvVertices(aspect);
}

RingPrimitive::RingPrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                             float calibX, float calibY, float calibScale)
    : RingPrimitive(centre, aspect, DEFAULT_X_NUM, DEFAULT_Y_NUM,
                    static_cast<float>(DEFAULT_VIEW_RANGE), depression, trimAngle, calibX, calibY,
                    calibScale) {}

RingPrimitive::RingPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale)
    : RingPrimitive(centre, DEFAULT_IMG_ASPECT, 17.0f, 0.0f, calibX, calibY, calibScale) {}

void RingPrimitive::createPolygonVertices(float depression, float trimAngle) {
    const float k = 1.0f - trimAngle / (depression + 90.0f);
    const float dPhi = static_cast<float>(2.0 * M_PI) / static_cast<float>(columns_);
    std::vector<float> cosines(columns_ + 1);
    std::vector<float> sines(columns_ + 1);
    float phi = 0.0f;
    for (int m = 0; m <= columns_; ++m, phi += dPhi) {
        cosines[m] = -std::cos(phi);
        sines[m] = -std::sin(phi);
    }
    const auto emit = [this](float x, float y, float z) {
        vertices_.insert(vertices_.end(), {x, y, z});
    };
    const float half = static_cast<float>(rows_) / 2.0f;
    for (int r = 0; r < rows_; ++r) {
        const float bottom = (static_cast<float>(r) / half - 1.0f) * k;
        const float top = bottom + heightFactor_ * k / static_cast<float>(rows_ - 1);
        if (r > 0) {
            emit(cosines[0], top, sines[0]);
        }
        for (int m = 0; m <= columns_; ++m) {
            emit(cosines[m], top, sines[m]);
            emit(cosines[m], bottom, sines[m]);
        }
        emit(cosines[columns_], bottom, sines[columns_]);
    }
}

void RingPrimitive::createUvVertices(float aspect) {
    const auto emit = [this](double u, double v) {
        uvs_.insert(uvs_.end(), {CalcUVWithCalibX(static_cast<float>(u)),
                                 CalcUVWithCalibY(static_cast<float>(v)), 0.0f});
    };
    for (int r = 0; r < rows_; ++r) {
        double angle = 360.0 - (columns_ - 1) * stripWidth_;
        UvUtil::Trapezoid last{};
        for (int m = 0; m <= columns_; ++m, angle += stripWidth_) {
            const UvUtil::Trapezoid cell = uv_->createTrapezoid(r, rows_, angle, aspect);
            if (r > 0 && m == 0) {
                emit(cell[0], cell[1]);
            }
            emit(cell[0], cell[1]);
            emit(cell[6], cell[7]);
            last = cell;
        }
        emit(last[6], last[7]);
    }
}

}  // namespace renderer
