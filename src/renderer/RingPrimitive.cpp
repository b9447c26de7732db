/*
 * Builds the cylinder in three steps: the ring lookup, the wall positions, then the texture
 * coordinates. The shorter constructors pass defaults on to the first one.
 */
#include "renderer/RingPrimitive.h"

#include <cmath>

namespace renderer {

RingPrimitive::RingPrimitive(const CGPoint* centre, float aspect, int columns, int rows,
                             float viewRange, float depression, float trimAngle, float calibX,
                             float calibY, float calibScale)
    : BandPrimitive(columns, rows, viewRange,
                    static_cast<double>(viewRange / static_cast<float>(columns)), CROP_HEIGHT,
                    calibX, calibY, calibScale) {
    createRingLookup(centre, depression, trimAngle);
    createPolygonVertices(depression, trimAngle);
    // The angle passed is what the other columns leave of the turn: with 128 columns, 360 - 127 *
    // 2.8125 = 2.8125 degrees.
    createRingUvs(360.0 - (columns_ - 1) * stripWidth_, aspect);
}

RingPrimitive::RingPrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                             float calibX, float calibY, float calibScale)
    : RingPrimitive(centre, aspect, DEFAULT_X_NUM, DEFAULT_Y_NUM,
                    static_cast<float>(DEFAULT_VIEW_RANGE), depression, trimAngle, calibX, calibY,
                    calibScale) {}

RingPrimitive::RingPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale)
    : RingPrimitive(centre, DEFAULT_IMG_ASPECT, 17.0f, 0.0f, calibX, calibY, calibScale) {}

void RingPrimitive::createPolygonVertices(float depression, float trimAngle) {
    // Trimming lowers the wall in proportion: depression 17 and trim 10.7 give 1 - 10.7 / 107 =
    // 0.9.
    const float k = 1.0f - trimAngle / (depression + 90.0f);
    const float dPhi = static_cast<float>(2.0 * M_PI) / static_cast<float>(columns_);
    // One entry more than there are columns, because the seam needs a second edge at the place of
    // the first.
    std::vector<float> cosines(columns_ + 1);
    std::vector<float> sines(columns_ + 1);
    float phi = 0.0f;
    for (int m = 0; m <= columns_; ++m, phi += dPhi) {
        cosines[m] = -std::cos(phi);
        sines[m] = -std::sin(phi);
    }
    const float half = static_cast<float>(rows_) / 2.0f;
    joinRows([&](int m, int r, bool top) {
        const float bottom = (static_cast<float>(r) / half - 1.0f) * k;
        // With 32 rows and no trim, rows start 2 / 32 = 0.0625 apart but are 2 / 31 = 0.0645 high,
        // so neighbours overlap slightly and leave no gap.
        const float y = top ? bottom + heightFactor_ * k / static_cast<float>(rows_ - 1) : bottom;
        vertices_.insert(vertices_.end(), {cosines[m], y, sines[m]});
    });
}

}  // namespace renderer
