#include "renderer/PanoramaPrimitive.h"

#include <cmath>

namespace renderer {

PanoramaPrimitive::PanoramaPrimitive(const CGPoint* centre, float aspect, int columns, int rows,
                                     float viewRange, float cropHeight, float depression,
                                     float trimAngle, float calibX, float calibY, float calibScale)
    : columns_(columns),
      rows_(rows),
      viewRange_(viewRange),
      stripWidth_(2.0 * static_cast<double>(viewRange / static_cast<float>(columns))),
      cropHeight_(cropHeight) {
    SetCalib(calibX, calibY, calibScale);
    const CGPoint c = getCenter(centre);
    uv_ = std::make_unique<UvUtil>(c, stripWidth_, cropHeight_, depression, trimAngle);
    const size_t room = static_cast<size_t>(18) * columns_ * rows_;
    vertices_.reserve(room);
    uvs_.reserve(room);
    createPolygonVertices(depression, trimAngle);
    createUvVertices(aspect);
}

PanoramaPrimitive::PanoramaPrimitive(const CGPoint* centre, float aspect, float depression,
                                     float trimAngle, float calibX, float calibY, float calibScale)
    : PanoramaPrimitive(centre, aspect, DEFAULT_X_NUM, DEFAULT_Y_NUM,
                        static_cast<float>(DEFAULT_VIEW_RANGE), DEFAULT_CROP_HEIGHT, depression,
                        trimAngle, calibX, calibY, calibScale) {}

PanoramaPrimitive::PanoramaPrimitive(const CGPoint* centre, float calibX, float calibY,
                                     float calibScale)
    : PanoramaPrimitive(centre, DEFAULT_ASPECT, 17.0f, 0.0f, calibX, calibY, calibScale) {}

PanoramaPrimitive::PanoramaPrimitive(float calibX, float calibY, float calibScale)
    : PanoramaPrimitive(nullptr, calibX, calibY, calibScale) {}

float PanoramaPrimitive::getPolygonHeight() const {
    return static_cast<float>(cropHeight_ * 2.0f / static_cast<float>(M_PI));
}

void PanoramaPrimitive::createPolygonVertices(float depression, float trimAngle) {
    const float dx = 4.0f / static_cast<float>(columns_);
    const float dy =
        getPolygonHeight() / static_cast<float>(rows_) * (0.88f - trimAngle / (depression + 90.0f));
    std::vector<float> xs(columns_ + 1);
    std::vector<float> ys(rows_ + 1);
    float x = -1.0f;
    for (int k = 0; k <= columns_; ++k, x += dx) {
        xs[k] = x;
    }
    float y = -1.0f;
    for (int r = 0; r <= rows_; ++r, y += dy) {
        ys[r] = y;
    }
    const auto emit = [this](float px, float py) {
        vertices_.insert(vertices_.end(), {px, py, 0.0f});
    };
    for (int r = 0; r < rows_; ++r) {
        if (r > 0) {
            emit(xs[0], ys[r + 1] + 0.04f);
        }
        for (int k = 0; k <= columns_; ++k) {
            emit(xs[k], ys[r + 1] + 0.04f);
            emit(xs[k], ys[r] + 0.04f);
        }
        emit(xs[columns_], ys[r] + 0.04f);
    }
}

void PanoramaPrimitive::createUvVertices(float aspect) {
    const auto emit = [this](double u, double v) {
        uvs_.insert(uvs_.end(), {CalcUVWithCalibX(static_cast<float>(u)),
                                 CalcUVWithCalibY(static_cast<float>(v)), 0.0f});
    };
    for (int r = 0; r < rows_; ++r) {
        double angle = stripWidth_ * columns_;
        UvUtil::Trapezoid last{};
        for (int k = 0; k <= columns_; ++k, angle += stripWidth_) {
            const UvUtil::Trapezoid cell = uv_->createTrapezoid(r, rows_, angle, aspect);
            if (r > 0 && k == 0) {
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
