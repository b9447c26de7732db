#pragma once
// The part of the stitched equirectangular picture that a sphere view samples, so that the stitch
// draws only that part: one texel rectangle, or two at the picture's left and right edges when the
// view looks across the seam. A triangle of the view's mesh counts unless all its corners lie
// beyond one plane of the clip volume (so the part holds every texel the view can reach), and its
// texture coordinates' box widened by the bilinear lookup and a texel of margin is kept. A corner
// that is not finite gives the whole picture.
// Clip space is OpenGL's (x, y and z within [-w, w]); texture (s, t) in [0, 1] covers texel
// columns 0..W and rows 0..H, row 0 first. Matrices are 4 x 4 floats, column-major.
// Thread rule: one thread at a time; buffers are kept and grow only with the mesh or picture.

#include <cstdint>
#include <vector>

namespace stitching {

class SphereViewFootprint {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // The perspective sphere view's clip matrix as its pass builds it: a frustum of a vertical
    // field of view (degrees), turned by tilt about x then pan about y, looking from the centre
    // along -x, times the stabilising matrix. The flipped pass (the read-back's, which takes the
    // mirrored texture coordinates) negates tilt and mirrors the stabilising matrix, S M S with
    // S = diag(1, -1, 1), as the pass does.
    static void sphereViewClip(float fieldOfViewDeg, float aspect, float tiltDeg, float panDeg,
                               const float* stabilize16, bool flipped, float* clip16);

    // The texels of a width x height picture that a triangle strip of `count` vertices (three
    // floats each: positions, and texture coordinates whose first two are s and t) can sample,
    // drawn through clip16 with the texture matrix st16.
    void compute(const float* clip16, const float* st16, const float* positions, const float* uvs,
                 int count, int width, int height);

    // True when the part is the whole picture (or could not be told).
    bool whole() const { return whole_; }
    // One or two rectangles; the whole picture's when whole().
    const std::vector<Rect>& rects() const { return rects_; }
    int64_t pixels() const;

private:
    void setWhole(int width, int height);

    bool whole_ = true;
    std::vector<Rect> rects_;
    std::vector<float> clipped_;  // four clip coordinates per vertex
    std::vector<int> columnEdges_;
};

}  // namespace stitching
