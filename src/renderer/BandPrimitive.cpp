/*
 * Fills the position and texture arrays of a triangle strip made of rows of columns. Both arrays
 * must follow joinRows' vertex order one for one, and createRingLookup must run before
 * createRingUvs, which reads the lookup.
 */
#include "renderer/BandPrimitive.h"

namespace renderer {

BandPrimitive::BandPrimitive(int columns, int rows, float viewRange, double stripWidth,
                             float cropHeight, float calibX, float calibY, float calibScale)
    : columns_(columns),
      rows_(rows),
      viewRange_(viewRange),
      stripWidth_(stripWidth),
      cropHeight_(cropHeight) {
    SetCalib(calibX, calibY, calibScale);
    // An upper bound for one column or more: a row needs at most 6 * columns + 12 floats, so 64
    // columns take 396 of the 1152 reserved per row.
    const size_t room = static_cast<size_t>(18) * columns_ * rows_;
    vertices_.reserve(room);
    uvs_.reserve(room);
}

void BandPrimitive::createRingLookup(const CGPoint* centre, float depression, float trimAngle) {
    uv_ = std::make_unique<UvUtil>(getCenter(centre), stripWidth_, cropHeight_, depression,
                                   trimAngle);
}

void BandPrimitive::createFlatRows(float dx, float dy, float lift) {
    // Accumulated steps, so every row meets the next at the same float.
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
    joinRows([&](int k, int r, bool top) {
        vertices_.insert(vertices_.end(), {xs[k], ys[top ? r + 1 : r] + lift, 0.0f});
    });
}

void BandPrimitive::createRingUvs(double startAngle, float aspect) {
    const auto emit = [this](double u, double v) {
        uvs_.insert(uvs_.end(), {CalcUVWithCalibX(static_cast<float>(u)),
                                 CalcUVWithCalibY(static_cast<float>(v)), 0.0f});
    };
    // Walks joinRows' order by hand, so that each trapezoid is computed once and serves its top,
    // its bottom and the repeated vertices. A change in joinRows must be made here too, or the
    // picture slips against the mesh.
    for (int r = 0; r < rows_; ++r) {
        double angle = startAngle;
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
