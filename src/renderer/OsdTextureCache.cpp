#include "renderer/OsdTextureCache.h"

#include "renderer/ExpanderParam.h"
#include "renderer/OSDControl.h"

namespace renderer {

GLuint OsdTextureCache::texture(int slot, const OSDControl& osd, const ExpanderParam& param) {
    if (slot < 0 || slot >= kSlots) {
        return 0;
    }
    // The sprite sheet shows only while the overlay is on; its texture waits meanwhile.
    if (slot == 3 && param.GetOSDEnable() == 0) {
        return 0;
    }
    Entry& entry = entries_[slot];
    const uint64_t version = param.bitmapVersion(slot);
    if (!entry.made || entry.version != version) {
        entry.texture.reset(osd.GetTexture(slot));
        entry.version = version;
        entry.made = true;
    }
    return entry.texture.get();
}

}  // namespace renderer
