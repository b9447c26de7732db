#pragma once
// The nine vertex-buffer slots of an expander, each a position buffer and a texture-coordinate
// buffer of three floats per vertex, bound to the program's two attributes for a draw.
// Slots by convention: 0 main mesh, 1 pass-through quad, 2 for derived classes, 3 direct pass,
// 4 panorama side view, 5 lines, 6 and 7 overlay, 8 stencil fan.
// Thread rule: one thread at a time, with the renderer's context current.

#include <cstdint>

#include "platform/GlObjects.h"

namespace renderer {

enum VERTEX_ENUM : int {
    VERTEX_MAIN = 0,
    VERTEX_THROUGH = 1,
    VERTEX_EXTRA = 2,
    VERTEX_DIRECT = 3,
    VERTEX_PANO = 4,
    VERTEX_LINE = 5,
    VERTEX_OSD_FIXED = 6,
    VERTEX_OSD_BOXES = 7,
    VERTEX_STENCIL = 8,
    VERTEX_SLOT_COUNT = 9,
};

class VBOControl {
public:
    VBOControl();
    virtual ~VBOControl();
    VBOControl(const VBOControl&) = delete;
    VBOControl& operator=(const VBOControl&) = delete;

    bool createVBO();
    // Uploads count vertices of three floats. Fewer vertices than last time update in place;
    // as many or more make a new buffer.
    bool setDataPoly(int slot, uint32_t count, const float* array);
    bool setDataUv(int slot, uint32_t count, const float* array);
    // Binds both buffers of a slot to the attribute locations; false unless both are filled.
    bool useData(int slot, int positionLocation, int textureLocation);

    // True when the slot's buffers were last filled from exactly these arrays and count.
    bool holds(int slot, uint32_t count, const float* positions, const float* uvs) const {
        return valid(slot) && count != 0 && slots_[slot].positionArray == positions &&
               slots_[slot].textureArray == uvs && slots_[slot].positionCount == count &&
               slots_[slot].textureCount == count;
    }
    // Forgets which arrays filled the slot (their owner is going), so the next fill uploads.
    void forget(int slot) {
        if (valid(slot)) {
            slots_[slot].positionArray = nullptr;
            slots_[slot].textureArray = nullptr;
        }
    }

    uint32_t positionBuffer(int slot) const {
        return valid(slot) ? slots_[slot].position.get() : 0;
    }
    uint32_t textureBuffer(int slot) const { return valid(slot) ? slots_[slot].texture.get() : 0; }

private:
    struct Slot {
        platform::GlBuffer position;
        platform::GlBuffer texture;
        const float* positionArray = nullptr;
        const float* textureArray = nullptr;
        uint32_t positionCount = 0;
        uint32_t textureCount = 0;
    };
    static bool valid(int slot) { return slot >= 0 && slot < VERTEX_SLOT_COUNT; }
    static bool upload(platform::GlBuffer& name, const float*& storedArray, uint32_t& storedCount,
                       uint32_t count, const float* array);
    void deleteVBO();

    Slot slots_[VERTEX_SLOT_COUNT];
};

}  // namespace renderer
