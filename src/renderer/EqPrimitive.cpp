#include "renderer/EqPrimitive.h"

namespace renderer {

EqPrimitive::EqPrimitive(const CGPoint* centre, float aspect, int columns, int rings,
                         float viewRange, float cropHeight, float depression, float trimAngle,
                         float calibX, float calibY, float calibScale)
    : columns_(columns),
      rings_(rings),
      viewRange_(viewRange),
      stripWidth_(2.0 * static_cast<double>(viewRange / static_cast<float>(columns))),
      cropHeight_(cropHeight) {
    SetCalib(calibX, calibY, calibScale);
    uv_ = std::make_unique<UvUtil>(getCenter(centre), stripWidth_, cropHeight_, depression,
                                   trimAngle);
    createPolygonVertices(depression, trimAngle);
    createUvVertices(aspect);
}

EqPrimitive::EqPrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                         float calibX, float calibY, float calibScale)
    : EqPrimitive(centre, aspect, DEFAULT_X_NUM, DEFAULT_Y_NUM,
                  static_cast<float>(DEFAULT_VIEW_RANGE), DEFAULT_CROP_HEIGHT, depression,
                  trimAngle, calibX, calibY, calibScale) {}

EqPrimitive::EqPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale)
    : EqPrimitive(centre, DEFAULT_ASPECT, 17.0f, 0.0f, calibX, calibY, calibScale) {}

void EqPrimitive::createPolygonVertices(float depression, float trimAngle) {
    const float dx = 4.0f / static_cast<float>(columns_);
    const float dy =
        getPolygonHeight() / static_cast<float>(rings_) * (1.0f - trimAngle / (depression + 90.0f));
    const auto emit = [this](float x, float y) { vertices_.insert(vertices_.end(), {x, y, 0.0f}); };
    float y0 = -1.0f;
    for (int j = 0; j < rings_; ++j) {
        const float y1 = y0 + dy;
        if (j > 0) {
            emit(-1.0f, y1);
        }
        float x = -1.0f;
        for (int k = 0; k <= columns_; ++k, x += dx) {
            emit(x, y1);
            emit(x, y0);
        }
        emit(vertices_[vertices_.size() - 3], y0);
        y0 = y1;
    }
}

void EqPrimitive::createUvVertices(float aspect) {
    const auto emit = [this](double u, double v) {
        uvs_.insert(uvs_.end(), {CalcUVWithCalibX(static_cast<float>(u)),
                                 CalcUVWithCalibY(static_cast<float>(v)), 0.0f});
    };
    for (int j = 0; j < rings_; ++j) {
        double angle = stripWidth_ * (columns_ - 1);
        UvUtil::Trapezoid last{};
        for (int k = 0; k <= columns_; ++k, angle += stripWidth_) {
            const UvUtil::Trapezoid cell = uv_->createTrapezoid(j, rings_, angle, aspect);
            if (j > 0 && k == 0) {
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
