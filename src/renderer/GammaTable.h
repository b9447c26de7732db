#pragma once
// The camera's tone curves: the gamma curve (linear -> encoded) and its inverse, as 257-entry
// tables over 0..255 (entry 256 repeats 255) and the 129-entry even-entry tables the shader gets.
// Built once from the curve's known points; read-only afterwards, so thread-safe.

#include <cstdint>

namespace renderer {

class GammaTable {
public:
    static constexpr int kSize = 257;
    static constexpr int kShaderSize = 129;

    static const float* gammaLut();    // 257 entries
    static const float* degammaLut();  // 257 entries
};

// The linear value of an encoded byte.
float degamma(uint8_t value);
// Copy the 129-entry shader tables; a null pointer does nothing.
void getGammaLut(float* out);
void getDegammaLut(float* out);

}  // namespace renderer
