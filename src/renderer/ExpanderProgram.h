#pragma once
// The expander's shader program as the passes see it: one set of attribute and uniform
// locations and one uniform state, drawn through the smallest program that gives the same
// picture. Each program is built from the one vertex and fragment source with its feature
// switches (preprocessor names) set to 0 or 1; the caller says per draw which features the
// uniform state needs, a program for that set is built the first time it is needed and kept,
// and the uniform values it has not seen yet are handed to it before it draws. With every
// feature on it is the whole program, the one whose locations are reported.
// Thread rule: one thread at a time, with the GL context that built it current.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/GlObjects.h"

namespace renderer {

class ExpanderProgram {
public:
    // Names[i] is the uniform (or, for the first attributeCount, attribute) of location i;
    // features[b] the switch of feature bit b.
    ExpanderProgram(const char* const* names, int count, int attributeCount,
                    const char* const* features, int featureCount);
    ExpanderProgram(const ExpanderProgram&) = delete;
    ExpanderProgram& operator=(const ExpanderProgram&) = delete;

    // Builds the whole program from the sources; false (the reason logged under tag) when it does
    // not compile or link. The uniform state is kept.
    bool build(const std::string& vertexSource, const std::string& fragmentSource, const char* tag);
    bool built() const { return full_ != nullptr; }
    void clear();

    // Location in the whole program, -1 when it has none (or nothing is built).
    int location(int which) const;
    // The whole program with every uniform value set so far.
    uint32_t fullProgram();
    // Binds the program used last (the whole one until a draw chose another).
    void use();

    // Uniform values; a location the whole program lacks is skipped.
    void setInt(int which, int value);
    void setFloat(int which, float value);
    void setFloats(int which, int count, const float* values);
    void setVec4(int which, float x, float y, float z, float w);
    void setMatrices(int which, int count, const float* values);
    int intValue(int which) const;
    // Element index of an array (0 for a single float); 0 when never set.
    float floatValue(int which, int index = 0) const;

    // Draws with the program for these features (built on first use), its uniforms brought up
    // to date; a feature set this program cannot build falls back to the whole program.
    void draw(unsigned features, unsigned mode, int first, int count);
    // Programs built so far, the whole one included.
    size_t programCount() const { return variants_.size(); }

private:
    enum class Kind : uint8_t { None, Int, Floats, Vec4, Matrices };
    struct Value {
        Kind kind = Kind::None;
        int intValue = 0;
        int count = 0;
        std::vector<float> floats;
        uint64_t version = 0;
    };
    struct Variant {
        platform::GlProgram program;
        std::vector<int> locations;
        std::vector<uint64_t> seen;  // version of each value last handed over
    };

    Variant* variantFor(unsigned features);
    bool link(unsigned features, Variant* into, const char* tag) const;
    void sync(Variant& variant);
    Value* slot(int which);

    const char* const* names_;
    int count_;
    int attributeCount_;
    const char* const* features_;
    int featureCount_;
    unsigned allFeatures_;
    std::string vertexSource_;
    std::string fragmentSource_;
    std::string tag_;
    std::map<unsigned, Variant> variants_;
    Variant* full_ = nullptr;
    Variant* bound_ = nullptr;
    std::vector<Value> values_;
    uint64_t nextVersion_ = 1;
};

}  // namespace renderer
