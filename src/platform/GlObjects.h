#pragma once
// Move-only owners of GL objects: each deletes its name when it goes, so no caller deletes a
// handle by hand. Names are created and deleted with the owning context current.
// Thread rule: one thread at a time, with the context that made the object current.

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <utility>

namespace platform {

template <typename Traits>
class GlObject {
public:
    GlObject() = default;
    explicit GlObject(GLuint name) : name_(name) {}
    ~GlObject() { reset(); }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;
    GlObject(GlObject&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
    GlObject& operator=(GlObject&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.name_, 0));
        }
        return *this;
    }

    // A new object of this kind (0 when GL gives none).
    static GlObject create() { return GlObject(Traits::create()); }

    GLuint get() const { return name_; }
    explicit operator bool() const { return name_ != 0; }
    // Deletes the object held and takes name instead.
    void reset(GLuint name = 0) {
        if (name_ != 0) {
            Traits::destroy(name_);
        }
        name_ = name;
    }
    GLuint release() { return std::exchange(name_, 0); }

private:
    GLuint name_ = 0;
};

// Kinds whose names come from glGen* and go with glDelete* (count and array of names).
template <void (*Generate)(GLsizei, GLuint*), void (*Delete)(GLsizei, const GLuint*)>
struct GlNamedTraits {
    static GLuint create() {
        GLuint name = 0;
        Generate(1, &name);
        return name;
    }
    static void destroy(GLuint name) { Delete(1, &name); }
};

using GlTextureTraits = GlNamedTraits<glGenTextures, glDeleteTextures>;
using GlBufferTraits = GlNamedTraits<glGenBuffers, glDeleteBuffers>;
using GlFramebufferTraits = GlNamedTraits<glGenFramebuffers, glDeleteFramebuffers>;
using GlRenderbufferTraits = GlNamedTraits<glGenRenderbuffers, glDeleteRenderbuffers>;

struct GlProgramTraits {
    static GLuint create() { return glCreateProgram(); }
    static void destroy(GLuint name) { glDeleteProgram(name); }
};

using GlTexture = GlObject<GlTextureTraits>;
using GlBuffer = GlObject<GlBufferTraits>;
using GlFramebuffer = GlObject<GlFramebufferTraits>;
using GlRenderbuffer = GlObject<GlRenderbufferTraits>;
using GlProgram = GlObject<GlProgramTraits>;

// Shaders live only while a program is linked, so their owner is a plain one too.
struct GlShaderTraits {
    static void destroy(GLuint name) { glDeleteShader(name); }
};
using GlShader = GlObject<GlShaderTraits>;

}  // namespace platform
