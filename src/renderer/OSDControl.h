#pragma once
// Turns the overlay data of the parameter store into textured quads drawn over the finished
// picture: three fixed bitmaps (slot 0 bottom-left, 1 top-right, 2 centre) and boxes cut from
// the sprite sheet in slot 3. View coordinates are pixels from the top-left corner; the arrays it
// makes are normalised device coordinates (x right, y up) and texture units.
// Thread rule: one thread at a time, with the renderer's context current for GetTexture.

#include <cstdint>
#include <vector>

#include "renderer/ocvr.h"

namespace renderer {

class ExpanderParam;

class OSDControl {
public:
    explicit OSDControl(ExpanderParam* param) : param_(param) {}
    virtual ~OSDControl() = default;

    int GetCount() const;
    float GetTransparency() const;
    void GetOSDData(int index, ocvr_osd_box_info_t* out) const;
    // Six vertices (three floats) per box, the boxes joined into one strip by repeated corners.
    bool CreatePolygonData(int count, const ocvr_osd_box_info_t* boxes, int* vertexCount,
                           std::vector<float>* out) const;
    bool CreateUVData(int count, const ocvr_osd_box_info_t* boxes, int* vertexCount,
                      std::vector<float>* out) const;
    bool CreatePolygonDataNormal(int slot, int* vertexCount, std::vector<float>* out) const;
    bool CreateUVDataNormal(int slot, int* vertexCount, std::vector<float>* out) const;
    // A new texture of the slot's bitmap, or 0 (empty slot; slot 3 also while the status is 0).
    uint32_t GetTexture(int slot) const;
    void ReleaseOSDData(uint32_t texture, std::vector<float>* vertices,
                        std::vector<float>* uvs) const;

private:
    void appendQuad(float left, float top, float right, float bottom,
                    std::vector<float>* out) const;

    ExpanderParam* param_;  // not owned
};

}  // namespace renderer
