#pragma once
// The panel band mesh: a tall triangle strip of X columns by Y rows, four units wide (two full
// turns of the fisheye circle) and about two units high, whose rows show the rings of an annular
// band of the circle, the bottom row at the rim. Positions (x, y, 0) and texture coordinates
// (u, v, 0), built once in the constructor and handed over to the expander.
// Thread rule: one thread at a time; built by the expander's thread.

#include <vector>

#include "renderer/BandPrimitive.h"

namespace renderer {

class PanelPrimitive : public BandPrimitive {
public:
    static constexpr const char* TAG = "PanelPrimitive";
    static constexpr float DEFAULT_ASPECT = 1.0f;
    static constexpr float DEFAULT_CROP_HEIGHT = 0.8f;
    static constexpr int DEFAULT_X_NUM = 128;
    static constexpr int DEFAULT_Y_NUM = 128;
    static constexpr int DEFAULT_VIEW_RANGE = 360;
    static constexpr int PANES_NUM = 2;

    PanelPrimitive(const CGPoint* centre, float aspect, int columns, int rows, float viewRange,
                   float cropHeight, float depression, float trimAngle, float calibX, float calibY,
                   float calibScale);
    PanelPrimitive(const CGPoint* centre, float aspect, float depression, float trimAngle,
                   float calibX, float calibY, float calibScale);
    PanelPrimitive(const CGPoint* centre, float calibX, float calibY, float calibScale);

    int getPanesNum() const { return PANES_NUM; }
    float rowStep() const;
};

}  // namespace renderer
