/*
 * Lays out the flat band mesh for the pane view on top of BandPrimitive: the constructors lead to
 * one that prepares the ring lookup, then the rows, then the texture coordinates.
 */
#include "renderer/PanelPrimitive.h"

#include <cmath>

namespace renderer {

PanelPrimitive::PanelPrimitive(const CGPoint* centre, float aspect, int columns, int rows,
                               float viewRange, float cropHeight, float depression, float trimAngle,
                               float calibX, float calibY, float calibScale)
    : BandPrimitive(columns, rows, viewRange,
                    static_cast<double>(2.0f * viewRange / static_cast<float>(columns)),
                    cropHeight, calibX, calibY, calibScale) {
    createRingLookup(centre, depression, trimAngle);
    createFlatRows(4.0f / static_cast<float>(columns_), rowStep(), 0.0f);
    createRingUvs(stripWidth_ * columns_, aspect);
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
    // Rows are lines, so 5 rows enclose 4 steps; at least two rows are needed for the division.
    return height / static_cast<float>(rows_ - 1);
}

}  // namespace renderer
