/*
 * Computes the geometry, texture coordinates and textures for overlay quads from what param_
 * holds, keeping no state of its own beyond that pointer. For sprite boxes, GetOSDData merges a
 * box with its animation state, and CreatePolygonData and CreateUVData turn the merged boxes into
 * two parallel arrays. The fixed bitmaps use the two Normal methods instead, with four vertices
 * each. GetTexture makes a texture that the caller owns, and ReleaseOSDData deletes it and empties
 * the arrays.
 */
#include "renderer/OSDControl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "renderer/ExpanderParam.h"
#include "renderer/GlUtils.h"

namespace renderer {

int OSDControl::GetCount() const {
    const ocvr_osd_information_t* info = param_ != nullptr ? param_->GetOSDInfo() : nullptr;
    return info != nullptr ? info->count : 0;
}

float OSDControl::GetTransparency() const {
    float transparency = 0.0f;
    if (param_ != nullptr) {
        (void)param_->GetOSDState(nullptr, nullptr, &transparency);
    }
    return transparency;
}

// A bad index leaves *out untouched, while a status of 0 or absent states clears it. Passing the
// GetCount test also proves that param_ and its overlay information exist, which the lines below
// depend on.
void OSDControl::GetOSDData(int index, ocvr_osd_box_info_t* out) const {
    if (out == nullptr || index < 0 || index >= GetCount()) {
        return;
    }
    int status = 0;
    const EXP_OSD_ANIMEATION_STATE* states = nullptr;
    (void)param_->GetOSDState(&status, &states, nullptr);
    if (status == 0 || states == nullptr) {
        *out = ocvr_osd_box_info_t{};
        return;
    }
    const ocvr_osd_box_t& box = param_->GetOSDInfo()->boxes[index];
    const EXP_OSD_ANIMEATION_STATE& a = states[index];
    out->x = a.shiftX + box.x;
    out->y = a.shiftY + box.y;
    // An override of 0 means "use the box's own size", so an animation cannot shrink a box to zero
    // this way.
    out->width = a.widthOverride != 0 ? a.widthOverride : box.width;
    out->height = a.heightOverride != 0 ? a.heightOverride : box.height;
    out->texWidth = box.cellWidth;
    out->texHeight = box.cellHeight;
    // The animation picks a cell counted from the box's origin in the sheet: cell width 32, column
    // 3 and texX 10 give 106.
    out->texX = box.cellWidth * a.cellColumn + box.texX;
    out->texY = box.cellHeight * a.cellRow + box.texY;
}

void OSDControl::appendQuad(float left, float top, float right, float bottom,
                            std::vector<float>* out) const {
    // The first and last corners are doubled so that each triangle bridging two boxes repeats a
    // vertex and covers no area. Six vertices per box is also an even number, which keeps the
    // winding the same from box to box.
    const float corners[6][2] = {{left, top},    {left, top},     {right, top},
                                 {left, bottom}, {right, bottom}, {right, bottom}};
    for (const auto& c : corners) {
        out->insert(out->end(), {c[0], c[1], 0.0f});
    }
}

// The count and the array are emptied before the checks, so a failure with a valid out leaves
// nothing stale. Pass the same boxes in the same order to CreateUVData, because vertices are
// matched by position.
bool OSDControl::CreatePolygonData(int count, const ocvr_osd_box_info_t* boxes, int* vertexCount,
                                   std::vector<float>* out) const {
    if (vertexCount != nullptr) {
        *vertexCount = 0;
    }
    if (out == nullptr) {
        return false;
    }
    out->clear();
    if (boxes == nullptr || count <= 0 || param_ == nullptr || param_->GetOSDEnable() == 0) {
        return false;
    }
    const float w = static_cast<float>(param_->viewWidthPixels());
    const float h = static_cast<float>(param_->viewHeightPixels());
    if (!(w > 0.0f) || !(h > 0.0f)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const ocvr_osd_box_info_t& b = boxes[i];
        // In an 800 by 600 view, a box at (200, 150) sized 400 by 300 spans -0.5 to 0.5 both ways;
        // y is subtracted from 1 because pixels count downwards.
        appendQuad(static_cast<float>(b.x) / w * 2.0f - 1.0f,
                   1.0f - static_cast<float>(b.y) / h * 2.0f,
                   static_cast<float>(b.x + b.width) / w * 2.0f - 1.0f,
                   1.0f - static_cast<float>(b.y + b.height) / h * 2.0f, out);
    }
    if (vertexCount != nullptr) {
        *vertexCount = count * 6;
    }
    return true;
}

bool OSDControl::CreateUVData(int count, const ocvr_osd_box_info_t* boxes, int* vertexCount,
                              std::vector<float>* out) const {
    if (vertexCount != nullptr) {
        *vertexCount = 0;
    }
    if (out == nullptr) {
        return false;
    }
    out->clear();
    if (boxes == nullptr || count <= 0 || param_ == nullptr || param_->GetOSDEnable() == 0) {
        return false;
    }
    int w = 0;
    int h = 0;
    // Needs the sheet's size, so this can fail for boxes that CreatePolygonData accepted; check
    // both results before drawing.
    if (param_->GetBitmap(3, &w, &h, nullptr) == 0 || w <= 0 || h <= 0) {
        return false;
    }
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    for (int i = 0; i < count; ++i) {
        const ocvr_osd_box_info_t& b = boxes[i];
        const float uLeft = static_cast<float>(b.texX) / fw;
        const float uRight = static_cast<float>(b.texX + b.texWidth) / fw;
        // v is counted from the other end of the sheet: with h 256, texY 64 and texHeight 32, the
        // top is 0.75 and the bottom 0.625.
        const float vTop = static_cast<float>(h - b.texY) / fh;
        const float vBottom = static_cast<float>(h - b.texY - b.texHeight) / fh;
        appendQuad(uLeft, vTop, uRight, vBottom, out);
    }
    if (vertexCount != nullptr) {
        *vertexCount = count * 6;
    }
    return true;
}

// Does not ask GetOSDEnable, unlike the box methods. A slot outside 0 to 2 returns before out is
// cleared; later failures leave it empty.
bool OSDControl::CreatePolygonDataNormal(int slot, int* vertexCount,
                                         std::vector<float>* out) const {
    if (vertexCount != nullptr) {
        *vertexCount = 0;
    }
    if (out == nullptr || param_ == nullptr || slot < 0 || slot > 2) {
        return false;
    }
    out->clear();
    int w = 0;
    int h = 0;
    if (param_->GetBitmap(slot, &w, &h, nullptr) == 0) {
        return false;
    }
    const int viewW = param_->viewWidthPixels();
    const int viewH = param_->viewHeightPixels();
    if (viewW <= 0 || viewH <= 0) {
        return false;
    }
    int x = 0;
    int y = 0;
    // Slots 0 and 1 keep one pixel free at the bottom or right edge: a bitmap 50 high in a view
    // 600 high starts at y 549 and ends at 599.
    if (slot == 0) {
        y = viewH - h - 1;
    } else if (slot == 1) {
        x = viewW - w - 1;
    } else {
        x = viewW / 2 - w / 2;
        y = viewH / 2 - h / 2;
    }
    const float fw = static_cast<float>(viewW);
    const float fh = static_cast<float>(viewH);
    const float left = static_cast<float>(x) / fw * 2.0f - 1.0f;
    const float right = static_cast<float>(x + w) / fw * 2.0f - 1.0f;
    const float top = 1.0f - static_cast<float>(y) / fh * 2.0f;
    const float bottom = 1.0f - static_cast<float>(y + h) / fh * 2.0f;
    *out = {left, top, 0.0f, right, top, 0.0f, left, bottom, 0.0f, right, bottom, 0.0f};
    if (vertexCount != nullptr) {
        *vertexCount = 4;
    }
    return true;
}

// The slot does not matter here. The corners follow the order of CreatePolygonDataNormal, and the
// insets trim 3% from the left and right and 5% from the top and bottom of the bitmap.
bool OSDControl::CreateUVDataNormal(int, int* vertexCount, std::vector<float>* out) const {
    if (out == nullptr) {
        return false;
    }
    *out = {0.03f, 0.05f, 0.0f, 0.97f, 0.05f, 0.0f, 0.03f, 0.95f, 0.0f, 0.97f, 0.95f, 0.0f};
    if (vertexCount != nullptr) {
        *vertexCount = 4;
    }
    return true;
}

uint32_t OSDControl::GetTexture(int slot) const {
    if (param_ == nullptr || slot < 0 || slot > 3) {
        return 0;
    }
    int w = 0;
    int h = 0;
    const uint8_t* pixels = nullptr;
    if (param_->GetBitmap(slot, &w, &h, &pixels) == 0 || pixels == nullptr) {
        return 0;
    }
    if (slot == 3 && param_->GetOSDEnable() == 0) {
        return 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // RGBA rows are whole multiples of four bytes, so this alignment expects no padding between
    // them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Has to be set before the upload, which is what triggers building the smaller levels; the
    // mipmapped minifying filter would otherwise find the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    GlUtils::checkGlError("OSDControl", "glTexImage2D(OSD)");
    return texture;
}

// The texture name comes by value, so the caller's copy still holds the deleted name and must be
// dropped. A 0 name and null arrays are skipped.
void OSDControl::ReleaseOSDData(uint32_t texture, std::vector<float>* vertices,
                                std::vector<float>* uvs) const {
    if (texture != 0) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }
    if (vertices != nullptr) {
        vertices->clear();
    }
    if (uvs != nullptr) {
        uvs->clear();
    }
}

}  // namespace renderer
