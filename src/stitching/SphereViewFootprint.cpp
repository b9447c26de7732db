#include "stitching/SphereViewFootprint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "renderer/BaseExpander.h"
#include "renderer/ZUBMatrix.h"
#include "stitching/SphereViewMath.h"

namespace stitching {

namespace {

using renderer::ZUBMatrix;

// Texels kept beyond the bilinear lookup's own, for rounding in the driver's interpolation.
constexpr int kMarginTexels = 1;
// Clip-space slack, relative to the coordinates, for the driver's rounding of the same product.
constexpr float kClipSlack = 1e-3f;
// A view across the seam is stitched as two parts only when the columns it leaves out are worth
// a second draw of the lenses: at least this share of the picture's width.
constexpr int kSplitGapShare = 8;

bool samePosition(const float* a, const float* b) {
    return std::memcmp(a, b, 3 * sizeof(float)) == 0;
}

// True when the three clip-space corners all lie beyond one plane of the clip volume.
bool beyondOnePlane(const float* a, const float* b, const float* c) {
    const float* corners[3] = {a, b, c};
    for (int axis = 0; axis < 3; ++axis) {
        bool allAbove = true;
        bool allBelow = true;
        for (const float* p : corners) {
            const float slack = kClipSlack * (std::fabs(p[axis]) + std::fabs(p[3]));
            allAbove = allAbove && p[axis] > p[3] + slack;
            allBelow = allBelow && p[axis] < -p[3] - slack;
        }
        if (allAbove || allBelow) {
            return true;
        }
    }
    return false;
}

// The texels a bilinear lookup between coordinates lo and hi (in [0, 1] units) can read, widened
// by the margin and clamped to [0, size).
void texelSpan(double lo, double hi, int size, int* first, int* last) {
    const double n = size;
    const double from = std::floor(std::clamp(lo, -1.0, 2.0) * n - 0.5) - kMarginTexels;
    const double to = std::floor(std::clamp(hi, -1.0, 2.0) * n - 0.5) + 1 + kMarginTexels;
    *first = static_cast<int>(std::clamp(from, 0.0, n - 1));
    *last = static_cast<int>(std::clamp(to, 0.0, n - 1));
}

}  // namespace

void SphereViewFootprint::sphereViewClip(float fieldOfViewDeg, float aspect, float tiltDeg,
                                         float panDeg, const float* stabilize16, bool flipped,
                                         float* clip16) {
    float projection[16];
    ZUBMatrix::setIdentityM(projection, 0);
    SphereViewMath::gluPerspective(projection, fieldOfViewDeg, aspect, 0.01f, 20000.0f, false);
    ZUBMatrix::rotateM(projection, 0, flipped ? -tiltDeg : tiltDeg, 1, 0, 0);
    ZUBMatrix::rotateM(projection, 0, panDeg, 0, 1, 0);
    float modelView[16];
    ZUBMatrix::setIdentityM(modelView, 0);
    renderer::BaseExpander::gluLookAt(modelView, 0, 0, 0, -100, 0, 0, 0, -1, 0);
    float stabilize[16];
    std::copy(stabilize16, stabilize16 + 16, stabilize);
    if (flipped) {
        for (int i : {1, 4, 6, 7, 9, 13}) {
            stabilize[i] = -stabilize[i];
        }
    }
    float view[16];
    ZUBMatrix::multiplyMM(view, 0, projection, 0, modelView, 0);
    ZUBMatrix::multiplyMM(clip16, 0, view, 0, stabilize, 0);
}

void SphereViewFootprint::setWhole(int width, int height) {
    whole_ = true;
    rects_.assign(1, Rect{0, 0, std::max(width, 0), std::max(height, 0)});
}

int64_t SphereViewFootprint::pixels() const {
    int64_t sum = 0;
    for (const Rect& r : rects_) {
        sum += static_cast<int64_t>(r.width) * r.height;
    }
    return sum;
}

void SphereViewFootprint::compute(const float* clip16, const float* st16, const float* positions,
                                  const float* uvs, int count, int width, int height) {
    setWhole(width, height);
    if (width <= 0 || height <= 0 || count < 3) {
        return;
    }
    clipped_.resize(static_cast<size_t>(count) * 4);
    for (int v = 0; v < count; ++v) {
        const float* p = positions + 3 * v;
        float* out = &clipped_[static_cast<size_t>(v) * 4];
        for (int r = 0; r < 4; ++r) {
            out[r] =
                clip16[r] * p[0] + clip16[4 + r] * p[1] + clip16[8 + r] * p[2] + clip16[12 + r];
            if (!std::isfinite(out[r])) {
                return;
            }
        }
    }
    columnEdges_.assign(static_cast<size_t>(width) + 1, 0);
    int rowFirst = height;
    int rowLast = -1;
    for (int k = 0; k + 2 < count; ++k) {
        const float* p = positions + 3 * k;
        // Triangles with a repeated corner (the joins between the strip's rows) draw nothing.
        if (samePosition(p, p + 3) || samePosition(p + 3, p + 6) || samePosition(p, p + 6)) {
            continue;
        }
        const float* c = &clipped_[static_cast<size_t>(k) * 4];
        if (beyondOnePlane(c, c + 4, c + 8)) {
            continue;
        }
        double sLo = INFINITY;
        double sHi = -INFINITY;
        double tLo = INFINITY;
        double tHi = -INFINITY;
        for (int i = 0; i < 3; ++i) {
            const float* uv = uvs + 3 * (k + i);
            const double s = st16[0] * uv[0] + st16[4] * uv[1] + st16[12];
            const double t = st16[1] * uv[0] + st16[5] * uv[1] + st16[13];
            sLo = std::min(sLo, s);
            sHi = std::max(sHi, s);
            tLo = std::min(tLo, t);
            tHi = std::max(tHi, t);
        }
        if (!std::isfinite(sLo + sHi + tLo + tHi)) {
            return;
        }
        int x0 = 0;
        int x1 = 0;
        int y0 = 0;
        int y1 = 0;
        texelSpan(sLo, sHi, width, &x0, &x1);
        texelSpan(tLo, tHi, height, &y0, &y1);
        ++columnEdges_[static_cast<size_t>(x0)];
        --columnEdges_[static_cast<size_t>(x1) + 1];
        rowFirst = std::min(rowFirst, y0);
        rowLast = std::max(rowLast, y1);
    }
    if (rowLast < 0) {
        return;  // nothing seen: nothing to gain, and the picture stays whole
    }

    // Columns: the covered ones, and the widest run of uncovered ones between them.
    int firstCovered = -1;
    int lastCovered = -1;
    int gapStart = 0;
    int gapLength = 0;
    int runStart = -1;
    int depth = 0;
    for (int x = 0; x < width; ++x) {
        depth += columnEdges_[static_cast<size_t>(x)];
        if (depth > 0) {
            if (runStart >= 0 && firstCovered >= 0 && x - runStart > gapLength) {
                gapStart = runStart;
                gapLength = x - runStart;
            }
            runStart = -1;
            firstCovered = firstCovered < 0 ? x : firstCovered;
            lastCovered = x;
        } else if (runStart < 0) {
            runStart = x;
        }
    }
    const int rows = rowLast - rowFirst + 1;
    const int outerGap = firstCovered + (width - 1 - lastCovered);
    rects_.clear();
    if (gapLength > outerGap && gapLength * kSplitGapShare >= width) {
        // Across the seam: the picture's right part, then its left part.
        rects_.push_back(
            Rect{gapStart + gapLength, rowFirst, lastCovered + 1 - gapStart - gapLength, rows});
        rects_.push_back(Rect{firstCovered, rowFirst, gapStart - firstCovered, rows});
    } else {
        rects_.push_back(Rect{firstCovered, rowFirst, lastCovered - firstCovered + 1, rows});
    }
    whole_ = rects_.size() == 1 && rects_[0].width == width && rects_[0].height == height;
}

}  // namespace stitching
