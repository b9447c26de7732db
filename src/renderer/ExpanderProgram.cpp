/*
 * Builds GL programs from one vertex and one fragment source by inserting #define switches, and
 * holds the uniform values itself until a draw needs them. build() links the program with the full
 * feature mask; the setters store a value under a new version number; draw() finds or links the
 * program for a mask, lets sync() upload what that program has not received, then issues the draw
 * call. As the values live outside the programs, one linked late still gets the current state.
 * build() has to succeed first, since setters and draws do nothing without the full program.
 */
#include "renderer/ExpanderProgram.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "platform/Log.h"

namespace renderer {

namespace {

// The switches go after the source's first line, which holds its #version.
std::string withSwitches(const std::string& source, const char* const* features, int count,
                         unsigned set) {
    // The switches have numeric values, so the source can test them with #if: features {A, B} with
    // set 2 give "#define A 0" and "#define B 1".
    std::string switches = "#define ZSS_VARIANT 1\n";
    for (int bit = 0; bit < count; ++bit) {
        switches += std::string("#define ") + features[bit] + ((set >> bit) & 1u ? " 1\n" : " 0\n");
    }
    const size_t end = source.find('\n');
    if (end == std::string::npos) {
        return source + "\n" + switches;
    }
    return source.substr(0, end + 1) + switches + source.substr(end + 1);
}

// The result is empty both when no shader object could be created and when compiling fails, so
// callers need a single test.
platform::GlShader compile(GLenum type, const std::string& source, const char* tag) {
    platform::GlShader shader(glCreateShader(type));
    if (!shader) {
        return shader;
    }
    const char* text = source.c_str();
    glShaderSource(shader.get(), 1, &text, nullptr);
    glCompileShader(shader.get());
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        platform::Log::format("%s : Could not compile shader ", tag);
        GLint length = 0;
        glGetShaderiv(shader.get(), GL_INFO_LOG_LENGTH, &length);
        // The reported length counts the terminating zero, so 1 means an empty log.
        if (length > 1) {
            std::string log(static_cast<size_t>(length), '\0');
            glGetShaderInfoLog(shader.get(), length, nullptr, log.data());
            platform::Log::format("Shader compile log:\n%s", log.c_str());
        }
        shader.reset();
    }
    return shader;
}

}  // namespace

// Both name arrays are kept as pointers, not copied, so they must outlive this object. Three
// features give the mask (1 << 3) - 1 = 7; 32 has its own case because shifting a 32-bit value by
// its full width is undefined.
ExpanderProgram::ExpanderProgram(const char* const* names, int count, int attributeCount,
                                 const char* const* features, int featureCount)
    : names_(names),
      count_(count),
      attributeCount_(attributeCount),
      features_(features),
      featureCount_(featureCount),
      allFeatures_(featureCount >= 32 ? ~0u : (1u << featureCount) - 1u),
      values_(static_cast<size_t>(count)) {}

// Nothing is written to *into until linking has succeeded. variantFor() relies on this: an entry
// whose program is still empty marks a set that failed.
bool ExpanderProgram::link(unsigned features, Variant* into, const char* tag) const {
    platform::GlShader vertex = compile(
        GL_VERTEX_SHADER, withSwitches(vertexSource_, features_, featureCount_, features), tag);
    if (!vertex) {
        return false;
    }
    platform::GlShader fragment = compile(
        GL_FRAGMENT_SHADER, withSwitches(fragmentSource_, features_, featureCount_, features), tag);
    if (!fragment) {
        return false;
    }
    platform::GlProgram program = platform::GlProgram::create();
    glAttachShader(program.get(), vertex.get());
    glAttachShader(program.get(), fragment.get());
    // Every program of the set reads its vertices from the same attribute slots.
    for (int i = 0; i < attributeCount_; ++i) {
        // A binding takes effect at the next link, so this has to come before glLinkProgram.
        glBindAttribLocation(program.get(), static_cast<GLuint>(i), names_[i]);
    }
    glLinkProgram(program.get());
    glDetachShader(program.get(), vertex.get());
    glDetachShader(program.get(), fragment.get());
    GLint linked = GL_FALSE;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        platform::Log::format("%s : Could not link program: ", tag);
        GLint length = 0;
        glGetProgramiv(program.get(), GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program.get(), length, nullptr, log.data());
        platform::Log::format("%s", log.c_str());
        return false;
    }
    // Locations are looked up per program: a switch that is off can remove a uniform, which then
    // answers -1, or move others.
    into->locations.resize(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) {
        into->locations[i] = i < attributeCount_ ? glGetAttribLocation(program.get(), names_[i])
                                                 : glGetUniformLocation(program.get(), names_[i]);
    }
    // slot() hands out versions from 1 upwards, so 0 makes the first sync() send each value
    // already set.
    into->seen.assign(static_cast<size_t>(count_), 0);
    into->program = std::move(program);
    return true;
}

bool ExpanderProgram::build(const std::string& vertexSource, const std::string& fragmentSource,
                            const char* tag) {
    vertexSource_ = vertexSource;
    fragmentSource_ = fragmentSource;
    tag_ = tag;
    Variant whole;
    if (!link(allFeatures_, &whole, tag)) {
        return false;
    }
    clear();
    // full_ and bound_ point into the map. std::map leaves its elements in place when others are
    // inserted, so the pointers hold until clear().
    full_ = &(variants_[allFeatures_] = std::move(whole));
    bound_ = full_;
    return true;
}

void ExpanderProgram::clear() {
    variants_.clear();
    full_ = nullptr;
    bound_ = nullptr;
}

int ExpanderProgram::location(int which) const {
    return full_ != nullptr && which >= 0 && which < count_ ? full_->locations[which] : -1;
}

uint32_t ExpanderProgram::fullProgram() {
    if (full_ == nullptr) {
        return 0;
    }
    sync(*full_);
    return full_->program.get();
}

void ExpanderProgram::use() {
    if (bound_ != nullptr) {
        glUseProgram(bound_->program.get());
    }
}

// Stamps a uniform with a new version for writing, even if the value that follows is the same.
// Answers null for attributes, for uniforms absent from the full program and while nothing is
// built, so a value set then is dropped.
ExpanderProgram::Value* ExpanderProgram::slot(int which) {
    if (location(which) == -1 || which < attributeCount_) {
        return nullptr;
    }
    Value& value = values_[static_cast<size_t>(which)];
    value.version = nextVersion_++;
    return &value;
}

void ExpanderProgram::setInt(int which, int value) {
    if (Value* v = slot(which)) {
        v->kind = Kind::Int;
        v->intValue = value;
    }
}

void ExpanderProgram::setFloat(int which, float value) {
    setFloats(which, 1, &value);
}

void ExpanderProgram::setFloats(int which, int count, const float* values) {
    if (Value* v = slot(which)) {
        // Like glUniform1fv on an array: elements past count keep their values.
        if (v->kind != Kind::Floats || v->floats.size() < static_cast<size_t>(count)) {
            v->floats.resize(static_cast<size_t>(count));
        }
        v->kind = Kind::Floats;
        std::copy(values, values + count, v->floats.begin());
        // The stored array is sent whole, since another program may have missed the earlier
        // elements: after a call with 4 floats, one with count 2 replaces elements 0 and 1 and
        // this stays 4.
        v->count = static_cast<int>(v->floats.size());
    }
}

void ExpanderProgram::setVec4(int which, float x, float y, float z, float w) {
    if (Value* v = slot(which)) {
        v->kind = Kind::Vec4;
        v->count = 1;
        v->floats.assign({x, y, z, w});
    }
}

// Reads 16 floats per matrix, so a count of 2 needs 32 values.
void ExpanderProgram::setMatrices(int which, int count, const float* values) {
    if (Value* v = slot(which)) {
        v->kind = Kind::Matrices;
        v->count = count;
        v->floats.assign(values, values + 16 * count);
    }
}

int ExpanderProgram::intValue(int which) const {
    return which >= 0 && which < count_ ? values_[static_cast<size_t>(which)].intValue : 0;
}

float ExpanderProgram::floatValue(int which, int index) const {
    if (which < 0 || which >= count_) {
        return 0.0f;
    }
    const Value& value = values_[static_cast<size_t>(which)];
    return index >= 0 && static_cast<size_t>(index) < value.floats.size() ? value.floats[index]
                                                                          : 0.0f;
}

// Uploads are incremental per program: a uniform set twice between draws, as versions 7 and 8, is
// sent once, and a program that last saw 5 catches up at its own next draw. glProgramUniform*
// names its program, so nothing needs to be bound here.
void ExpanderProgram::sync(Variant& variant) {
    const GLuint program = variant.program.get();
    for (int i = attributeCount_; i < count_; ++i) {
        const Value& value = values_[static_cast<size_t>(i)];
        const int where = variant.locations[i];
        if (value.kind == Kind::None || where == -1 || variant.seen[i] == value.version) {
            continue;
        }
        variant.seen[i] = value.version;
        switch (value.kind) {
            case Kind::Int:
                glProgramUniform1i(program, where, value.intValue);
                break;
            case Kind::Floats:
                glProgramUniform1fv(program, where, value.count, value.floats.data());
                break;
            case Kind::Vec4:
                glProgramUniform4fv(program, where, 1, value.floats.data());
                break;
            case Kind::Matrices:
                glProgramUniformMatrix4fv(program, where, value.count, GL_FALSE,
                                          value.floats.data());
                break;
            case Kind::None:
                break;
        }
    }
}

ExpanderProgram::Variant* ExpanderProgram::variantFor(unsigned features) {
    // Bits beyond the known features must not split the cache: with three features, masks 9 and 1
    // both select entry 1.
    features &= allFeatures_;
    auto found = variants_.find(features);
    if (found != variants_.end()) {
        return found->second.program ? &found->second : full_;
    }
    Variant& made = variants_[features];
    if (!link(features, &made, tag_.c_str())) {
        // Kept empty, so the whole program draws this set from now on without a second try.
        return full_;
    }
    return &made;
}

void ExpanderProgram::draw(unsigned features, unsigned mode, int first, int count) {
    if (full_ == nullptr) {
        return;
    }
    Variant* variant = variantFor(features);
    sync(*variant);
    if (variant != bound_) {
        bound_ = variant;
    }
    glUseProgram(variant->program.get());
    glDrawArrays(mode, first, count);
}

}  // namespace renderer
