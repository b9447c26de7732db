#pragma once
// Base of the band meshes (EqPrimitive, Eq2Primitive, PanoramaPrimitive, PanelPrimitive,
// RingPrimitive): a triangle strip of columns by rows, the rows joined by repeated vertices, whose
// rows mostly show the rings of an annular band of the fisheye circle (UvUtil's trapezoids).
// Positions (x, y, z) and texture coordinates (u, v, 0), built once by the derived constructor
// and handed over to the expander. Thread rule: one thread at a time; built by the expander's
// thread.

#include <memory>
#include <vector>

#include "renderer/BasePrimitive.h"
#include "renderer/UvUtil.h"

namespace renderer {

class BandPrimitive : public BasePrimitive {
public:
    virtual ~BandPrimitive() = default;

    // The arrays are moved out to their new owner; a second call answers empty arrays.
    std::vector<float> getPolygonVertices() { return std::move(vertices_); }
    std::vector<float> getUVVertices() { return std::move(uvs_); }
    int getPrimitiveNum() const { return (2 * columns_ + 4) * rows_ - 2; }
    double stripWidth() const { return stripWidth_; }

protected:
    BandPrimitive(int columns, int rows, float viewRange, double stripWidth, float cropHeight,
                  float calibX, float calibY, float calibScale);

    // The ring lookup of the circle about centre (the default centre when null).
    void createRingLookup(const CGPoint* centre, float depression, float trimAngle);
    // The strip's order: per row, the first top vertex repeated after the first row, then each
    // column's top and bottom, then the last bottom repeated. emit(column, row, top) adds one.
    template <typename Emit>
    void joinRows(Emit emit) {
        for (int r = 0; r < rows_; ++r) {
            if (r > 0) {
                emit(0, r, true);
            }
            for (int k = 0; k <= columns_; ++k) {
                emit(k, r, true);
                emit(k, r, false);
            }
            emit(columns_, r, false);
        }
    }
    // Flat positions from (-1, -1) in steps of dx and dy, lifted by lift in y.
    void createFlatRows(float dx, float dy, float lift);
    // The rings' texture coordinates, the first column at startAngle degrees, one strip width
    // further per column.
    void createRingUvs(double startAngle, float aspect);

    int columns_;
    int rows_;
    float viewRange_;
    double stripWidth_;
    float cropHeight_;
    std::vector<float> vertices_;
    std::vector<float> uvs_;
    std::unique_ptr<UvUtil> uv_;
};

}  // namespace renderer
