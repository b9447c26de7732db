/*
 * Keeps vertex arrays in GL buffers and points the shader's two attributes at them. Both fill
 * methods go through upload, which uses the remembered array pointer and count to choose between a
 * first allocation, an update in place and a fresh buffer. A draw then calls useData, which
 * refuses a slot until both of its buffers have been filled. The remembered pointers are only
 * compared, so this class does not read the caller's array after the upload.
 */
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
    for (Slot& slot : slots_) {
        // Clearing the slot also drops the remembered pointers and counts, so the next fill
        // allocates storage instead of updating a new buffer that has none.
        slot = Slot{};
        slot.position = platform::GlBuffer::create();
        slot.texture = platform::GlBuffer::create();
        if (!slot.position || !slot.texture) {
            GlUtils::checkGlError(kTag, "glGenBuffers");
            return false;
        }
    }
    GlUtils::checkGlError(kTag, "glGenBuffers");
    return true;
}

void VBOControl::deleteVBO() {
    for (Slot& slot : slots_) {
        slot = Slot{};
    }
    GlUtils::checkGlError(kTag, "glDeleteBuffers");
}

bool VBOControl::upload(platform::GlBuffer& name, const float*& storedArray, uint32_t& storedCount,
                        uint32_t count, const float* array) {
    if (!name || array == nullptr) {
        return false;
    }
    const auto bytes = static_cast<GLsizeiptr>(count * kVertexBytes);
    // A null stored pointer means never filled, or forgotten through forget(). It is tested before
    // the count, because forget() leaves the old count in place.
    if (storedArray == nullptr) {
        glBindBuffer(GL_ARRAY_BUFFER, name.get());
        GlUtils::checkGlError(kTag, "glBindBuffer set");
        glBufferData(GL_ARRAY_BUFFER, bytes, array, GL_STREAM_DRAW);
        GlUtils::checkGlError(kTag, "glBufferData");
    } else if (count < storedCount) {
        // Only the start of the buffer is overwritten. After 100 vertices, a fill of 60 writes 720
        // bytes and the stored count becomes 60, so a following fill of 80 takes the new-buffer
        // branch.
        glBindBuffer(GL_ARRAY_BUFFER, name.get());
        GlUtils::checkGlError(kTag, "glBindBuffer set");
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, array);
        GlUtils::checkGlError(kTag, "glBufferSubData");
    } else {
        name = platform::GlBuffer::create();
        if (!name) {
            // With no buffer left, the record is cleared too, so holds() cannot report a match for
            // data that is gone.
            storedArray = nullptr;
            storedCount = 0;
            return false;
        }
        glBindBuffer(GL_ARRAY_BUFFER, name.get());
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
    // A fill with count 0 is accepted by upload but refused here. A negative location is what GL
    // returns for an attribute the program does not have.
    if (!s.position || !s.texture || s.positionArray == nullptr || s.textureArray == nullptr ||
        s.positionCount == 0 || s.textureCount == 0 || positionLocation < 0 ||
        textureLocation < 0) {
        return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, s.position.get());
    GlUtils::checkGlError(kTag, "glBindBuffer maPositionHandle");
    glEnableVertexAttribArray(static_cast<GLuint>(positionLocation));
    GlUtils::checkGlError(kTag, "glEnableVertexAttribArray maPositionHandle");
    // The attribute captures the buffer bound at this moment, so each bind must come before its
    // pointer call, and the final unbind does not detach it. The null pointer means offset 0 into
    // the buffer.
    glVertexAttribPointer(static_cast<GLuint>(positionLocation), 3, GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(kVertexBytes), nullptr);
    GlUtils::checkGlError(kTag, "glVertexAttribPointer maPosition");
    glBindBuffer(GL_ARRAY_BUFFER, s.texture.get());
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
