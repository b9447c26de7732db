#pragma once
// Where the turned flat picture samples the stitched one, on the CPU: the flat view pass's
// lookup under the stabilising rotation (the fragment stage's turn of each direction), as
// StitchRemap lookups into the stitched picture of the same size. Output pixel (x, y) stands for
// texture (s, t) = ((x + 0.5) / w, (y + 0.5) / h), the direction at longitude -2 pi s and
// latitude pi (t - 0.5); the rotation's transpose takes it to the stitched picture's direction,
// whose (s', t') is looked up with the texture's edge clamp (no wrap across s' = 0).
// Every pixel's direction is turned exactly (a grid interpolated between would be off by more
// than the filter's 1/256 texel for tens of degrees around a pole's image, where the longitude
// turns fast), with the arc tangent and arc sine the shader compiler builds for the passes (the
// arc sine is up to 3.9e-4 radians off, half a texel at 3840 rows: the passes' picture is that).
// Thread rule: prepare() from one thread; row() from several at once after it.

#include <cstdint>
#include <vector>

#include "stitching/StitchRemap.h"

namespace stitching {

class FlatTurnLookups : public StitchRemap::RowLookups {
public:
    // For a width x height picture and the rotation (4 x 4, column-major, directions only).
    void prepare(int width, int height, const float* rotation16);
    // The turned lookups of row y as lens 1's (fully shown); lens 0 shows nothing (and may be
    // null).
    void row(int y, StitchRemap::Lookup* lens0, StitchRemap::Lookup* lens1) const override;
    bool oneLens() const override { return true; }
    // Where pixel (x, y) samples, in double precision, in texels about texel centres (x in
    // [-0.5, w - 0.5)): the tests' reference.
    void exact(double x, double y, double* sx, double* sy) const;

private:
    int width_ = 0;
    int height_ = 0;
    float m_[9] = {};  // the rotation's 3 x 3 part, column-major
    // Per column: the cosine and sine of its longitude.
    std::vector<float> cosLon_;
    std::vector<float> sinLon_;
};

}  // namespace stitching
