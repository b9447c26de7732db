#include "renderer/VBOControl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "renderer/GlUtils.h"

namespace renderer {

namespace {
constexpr const char* kTag = "VBOControl";
constexpr size_t kVertexBytes = 3 * sizeof(float);
}  // namespace

VBOControl::VBOControl() {
    createVBO();
}

VBOControl::~VBOControl() {
    deleteVBO();
}

bool VBOControl::createVBO() {
    GLuint names[2 * VERTEX_SLOT_COUNT] = {};
    glGenBuffers(2 * VERTEX_SLOT_COUNT, names);
    GlUtils::checkGlError(kTag, "glGenBuffers");
    for (int i = 0; i < VERTEX_SLOT_COUNT; ++i) {
        if (names[i] == 0 || names[VERTEX_SLOT_COUNT + i] == 0) {
            return false;
        }
        slots_[i] = Slot{};
        slots_[i].position = names[i];
        slots_[i].texture = names[VERTEX_SLOT_COUNT + i];
    }
    return true;
}

void VBOControl::deleteVBO() {
    GLuint names[2 * VERTEX_SLOT_COUNT] = {};
    for (int i = 0; i < VERTEX_SLOT_COUNT; ++i) {
        names[i] = slots_[i].position;
        names[VERTEX_SLOT_COUNT + i] = slots_[i].texture;
        slots_[i] = Slot{};
    }
    glDeleteBuffers(2 * VERTEX_SLOT_COUNT, names);
    GlUtils::checkGlError(kTag, "glDeleteBuffers");
}

bool VBOControl::upload(uint32_t& name, const float*& storedArray, uint32_t& storedCount,
                        uint32_t count, const float* array) {
    if (name == 0 || array == nullptr) {
        return false;
    }
    const auto bytes = static_cast<GLsizeiptr>(count * kVertexBytes);
    if (storedArray == nullptr) {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        GlUtils::checkGlError(kTag, "glBindBuffer set");
        glBufferData(GL_ARRAY_BUFFER, bytes, array, GL_STREAM_DRAW);
        GlUtils::checkGlError(kTag, "glBufferData");
    } else if (count < storedCount) {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        GlUtils::checkGlError(kTag, "glBindBuffer set");
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, array);
        GlUtils::checkGlError(kTag, "glBufferSubData");
    } else {
        GLuint fresh = 0;
        glDeleteBuffers(1, &name);
        glGenBuffers(1, &fresh);
        name = fresh;
        if (name == 0) {
            storedArray = nullptr;
            storedCount = 0;
            return false;
        }
        glBindBuffer(GL_ARRAY_BUFFER, name);
        GlUtils::checkGlError(kTag, "glBindBuffer set");
        glBufferData(GL_ARRAY_BUFFER, bytes, array, GL_STREAM_DRAW);
        GlUtils::checkGlError(kTag, "glBufferData");
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GlUtils::checkGlError(kTag, "glBindBuffer release");
    storedArray = array;
    storedCount = count;
    return true;
}

bool VBOControl::setDataPoly(int slot, uint32_t count, const float* array) {
    if (!valid(slot)) {
        return false;
    }
    Slot& s = slots_[slot];
    return upload(s.position, s.positionArray, s.positionCount, count, array);
}

bool VBOControl::setDataUv(int slot, uint32_t count, const float* array) {
    if (!valid(slot)) {
        return false;
    }
    Slot& s = slots_[slot];
    return upload(s.texture, s.textureArray, s.textureCount, count, array);
}

bool VBOControl::useData(int slot, int positionLocation, int textureLocation) {
    if (!valid(slot)) {
        return false;
    }
    const Slot& s = slots_[slot];
    if (s.position == 0 || s.texture == 0 || s.positionArray == nullptr ||
        s.textureArray == nullptr || s.positionCount == 0 || s.textureCount == 0 ||
        positionLocation < 0 || textureLocation < 0) {
        return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, s.position);
    GlUtils::checkGlError(kTag, "glBindBuffer maPositionHandle");
    glEnableVertexAttribArray(static_cast<GLuint>(positionLocation));
    GlUtils::checkGlError(kTag, "glEnableVertexAttribArray maPositionHandle");
    glVertexAttribPointer(static_cast<GLuint>(positionLocation), 3, GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(kVertexBytes), nullptr);
    GlUtils::checkGlError(kTag, "glVertexAttribPointer maPosition");
    glBindBuffer(GL_ARRAY_BUFFER, s.texture);
    GlUtils::checkGlError(kTag, "glBindBuffer maTextureHandle");
    glEnableVertexAttribArray(static_cast<GLuint>(textureLocation));
    GlUtils::checkGlError(kTag, "glEnableVertexAttribArray maTextureHandle");
    glVertexAttribPointer(static_cast<GLuint>(textureLocation), 3, GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(kVertexBytes), nullptr);
    GlUtils::checkGlError(kTag, "glVertexAttribPointer maTextureHandle");
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace renderer
