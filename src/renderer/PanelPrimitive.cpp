#include "renderer/PanelPrimitive.h"

#include <cmath>

namespace renderer {

PanelPrimitive::PanelPrimitive(const CGPoint* centre, float aspect, int columns, int rows,
                               float viewRange, float cropHeight, float depression, float trimAngle,
                               float calibX, float calibY, float calibScale)
    : columns_(columns),
      rows_(rows),
      viewRange_(viewRange),
      stripWidth_(static_cast<double>(2.0f * viewRange / static_cast<float>(columns))),
      cropHeight_(cropHeight) {
    SetCalib(calibX, calibY, calibScale);
    uv_ = std::make_unique<UvUtil>(getCenter(centre), stripWidth_, cropHeight_, depression,
                                   trimAngle);
    const size_t room = static_cast<size_t>(18) * columns_ * rows_;
    vertices_.reserve(room);
    uvs_.reserve(room);
    createPolygonVertices();
    createUvVertices(aspect);
}

PanelPrimitive::PanelPrimitive(const CGPoint* centre, float aspect, float depression,
                               float trimAngle, float calibX, float calibY, float calibScale)
    : PanelPrimitive(centre, aspect, DEFAULT_X_NUM, DEFAULT_Y_NUM,
                     static_cast<float>(DEFAULT_VIEW_RANGE), DEFAULT_CROP_HEIGHT, depression,
                     trimAngle, calibX, calibY, calibScale) {}

PanelPrimitive::PanelPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale)
    : PanelPrimitive(centre, DEFAULT_ASPECT, 17.0f, 0.0f, calibX, calibY, calibScale) {}

float PanelPrimitive::rowStep() const {
    const float height = 8.0f * cropHeight_ / static_cast<float>(M_PI);
    return height / static_cast<float>(rows_ - 1);
}

void PanelPrimitive::createPolygonVertices() {
    const float dx = 4.0f / static_cast<float>(columns_);
    const float dy = rowStep();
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
            emit(xs[0], ys[r + 1]);
        }
        for (int k = 0; k <= columns_; ++k) {
            emit(xs[k], ys[r + 1]);
            emit(xs[k], ys[r]);
        }
        emit(xs[columns_], ys[r]);
    }
}

void PanelPrimitive::createUvVertices(float aspect) {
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
