#pragma once
// The overlay's four bitmap textures, made once and kept while their bitmap stays the one set,
// so an overlay shown frame after frame uploads (and builds mipmaps for) nothing per frame.
// Thread rule: one thread at a time, with the renderer's context current; it goes with the
// expander, whose context is current then.

#include <cstdint>

#include "platform/GlObjects.h"

namespace renderer {

class ExpanderParam;
class OSDControl;

class OsdTextureCache {
public:
    static constexpr int kSlots = 4;

    // The slot's texture, made anew only when its bitmap was set since; 0 when there is none.
    GLuint texture(int slot, const OSDControl& osd, const ExpanderParam& param);

private:
    struct Entry {
        platform::GlTexture texture;
        uint64_t version = 0;
        bool made = false;
    };
    Entry entries_[kSlots];
};

}  // namespace renderer
