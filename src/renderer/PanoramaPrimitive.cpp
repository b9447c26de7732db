/*
 * Fills the band's arrays for a flat strip: the ring lookup first, then the rows of positions,
 * then the texture coordinates. The shorter constructors end in the first one with default values.
 */
#include "renderer/PanoramaPrimitive.h"

#include <cmath>

namespace renderer {

// The column step is doubled so that the columns cover two turns: with 128 columns, 2 * 360 / 128
// = 5.625 degrees each, 720 in all. A column is 4 / 128 = 0.03125 units wide.
PanoramaPrimitive::PanoramaPrimitive(const CGPoint* centre, float aspect, int columns, int rows,
                                     float viewRange, float cropHeight, float depression,
                                     float trimAngle, float calibX, float calibY, float calibScale)
    : BandPrimitive(columns, rows, viewRange,
                    2.0 * static_cast<double>(viewRange / static_cast<float>(columns)), cropHeight,
                    calibX, calibY, calibScale) {
    createRingLookup(centre, depression, trimAngle);
    // The strip starts a little above the view's bottom edge.
    createFlatRows(4.0f / static_cast<float>(columns_),
                   getPolygonHeight() / static_cast<float>(rows_) *
                       (0.88f - trimAngle / (depression + 90.0f)),
                   0.04f);
    createRingUvs(stripWidth_ * columns_, aspect);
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

// For a crop height of 0.8 this is about 0.509. The constructor scales its row height by 0.88 less
// the trimmed share, so the rows are laid closer than this height divided by the row count.
float PanoramaPrimitive::getPolygonHeight() const {
    return static_cast<float>(cropHeight_ * 2.0f / static_cast<float>(M_PI));
}

}  // namespace renderer
