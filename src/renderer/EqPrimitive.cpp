/*
 * Lays out the band by running the base class's steps in sequence: ring lookup, flat positions,
 * then texture coordinates. The shorter constructors only fill in defaults and delegate to the
 * full one.
 */
#include "renderer/EqPrimitive.h"

namespace renderer {

EqPrimitive::EqPrimitive(const CGPoint* centre, float aspect, int columns, int rings,
                         float viewRange, float cropHeight, float depression, float trimAngle,
                         float calibX, float calibY, float calibScale)
    : BandPrimitive(columns, rings, viewRange,
                    2.0 * static_cast<double>(viewRange / static_cast<float>(columns)), cropHeight,
                    calibX, calibY, calibScale) {
    createRingLookup(centre, depression, trimAngle);
    // 128 columns give steps of 4 / 128 = 0.03125. Trimming lowers the rows in proportion:
    // depression 17 and trim 10.7 leave 1 - 10.7 / 107 = 0.9 of the height. Columns and rows must
    // not be zero, nor depression -90.
    createFlatRows(4.0f / static_cast<float>(columns_),
                   getPolygonHeight() / static_cast<float>(rows_) *
                       (1.0f - trimAngle / (depression + 90.0f)),
                   0.0f);
    createRingUvs(stripWidth_ * (columns_ - 1), aspect);
}

EqPrimitive::EqPrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                         float calibX, float calibY, float calibScale)
    : EqPrimitive(centre, aspect, DEFAULT_X_NUM, DEFAULT_Y_NUM,
                  static_cast<float>(DEFAULT_VIEW_RANGE), DEFAULT_CROP_HEIGHT, depression,
                  trimAngle, calibX, calibY, calibScale) {}

EqPrimitive::EqPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale)
    : EqPrimitive(centre, DEFAULT_ASPECT, 17.0f, 0.0f, calibX, calibY, calibScale) {}

}  // namespace renderer
