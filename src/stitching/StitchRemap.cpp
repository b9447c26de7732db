#include "stitching/StitchRemap.h"

#include <algorithm>
#include <cmath>

namespace stitching {

namespace {

constexpr int kFractionBits = 8;
constexpr int kOne = 1 << kFractionBits;
// Rows of output per slice: small enough that the workers share the picture evenly.
constexpr int kSliceRows = 32;

int32_t clampFixed(double texel, int size) {
    const double fixed = std::round(texel * kOne);
    return static_cast<int32_t>(std::clamp(fixed, 0.0, static_cast<double>((size - 1) * kOne)));
}

uint8_t clampCode(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The source lookup at a fixed-point texel position (already inside the plane), with 8-bit
// weights as the renderer's linear filter takes them.
inline int bilinear(const uint8_t* data, size_t stride, int width, int height, int32_t x,
                    int32_t y) {
    const int x0 = x >> kFractionBits;
    const int y0 = y >> kFractionBits;
    const int fx = x & (kOne - 1);
    const int fy = y & (kOne - 1);
    const uint8_t* p = data + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0);
    const size_t dx = x0 + 1 < width ? 1 : 0;
    const size_t dy = y0 + 1 < height ? stride : 0;
    const int top = p[0] * (kOne - fx) + p[dx] * fx;
    const int bottom = p[dy] * (kOne - fx) + p[dy + dx] * fx;
    return (top * (kOne - fy) + bottom * fy + (1 << (2 * kFractionBits - 1))) >>
           (2 * kFractionBits);
}

// Over a destination as the renderer's blend does it in an 8-bit target.
inline int over(int source, int destination, int alpha) {
    return (source * alpha + destination * (255 - alpha) + 127) / 255;
}

// One channel of a lens colour map applied to (Y, U, V) codes.
inline int affine(const platform::YuvConversion::Matrix& m, int row, int y, int u, int v) {
    const float value = m.m[row] * static_cast<float>(y) + m.m[4 + row] * static_cast<float>(u) +
                        m.m[8 + row] * static_cast<float>(v) + m.m[12 + row] * 255.0f;
    return clampCode(value);
}

}  // namespace

StitchRemap::LensColour StitchRemap::colourFor(const platform::YuvConversion::Matrix& m) {
    LensColour colour;
    colour.m = m;
    bool identity = true;
    for (int column = 0; column < 4 && identity; ++column) {
        for (int row = 0; row < 3; ++row) {
            const float expected = column == row ? 1.0f : 0.0f;
            // Less than a thousandth of a level anywhere in the code range.
            if (std::fabs(m.m[column * 4 + row] - expected) > 2e-6f) {
                identity = false;
                break;
            }
        }
    }
    colour.identity = identity;
    return colour;
}

bool StitchRemap::reset(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight) {
    clear();
    if (outputWidth <= 0 || outputHeight <= 0 || sourceWidth <= 1 || sourceHeight <= 1 ||
        (outputWidth & 1) != 0 || (outputHeight & 1) != 0) {
        return false;
    }
    width_ = outputWidth;
    height_ = outputHeight;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    const size_t pixels = static_cast<size_t>(outputWidth) * static_cast<size_t>(outputHeight);
    for (int lens = 0; lens < kLenses; ++lens) {
        points_[lens].assign(pixels, Point{0, 0});
        alphas_[lens].assign(pixels, 0);
        chromaPoints_[lens].assign(pixels / 4, Point{0, 0});
        chromaAlphas_[lens].assign(pixels / 4, 0);
    }
    return true;
}

void StitchRemap::clear() {
    ready_ = false;
    width_ = height_ = sourceWidth_ = sourceHeight_ = 0;
    for (int lens = 0; lens < kLenses; ++lens) {
        points_[lens] = {};
        alphas_[lens] = {};
        chromaPoints_[lens] = {};
        chromaAlphas_[lens] = {};
    }
}

void StitchRemap::setRows(int lens, int firstRow, int rows, const float* rgba) {
    if (lens < 0 || lens >= kLenses || rgba == nullptr || firstRow < 0 ||
        firstRow + rows > height_) {
        return;
    }
    for (int r = 0; r < rows; ++r) {
        const float* in = rgba + static_cast<size_t>(r) * static_cast<size_t>(width_) * 4;
        const size_t base = static_cast<size_t>(firstRow + r) * static_cast<size_t>(width_);
        for (int x = 0; x < width_; ++x, in += 4) {
            const float a = in[2];
            const uint8_t alpha = std::isfinite(a) ? clampCode(a * 255.0f) : 0;
            alphas_[lens][base + x] = alpha;
            if (alpha == 0 || !std::isfinite(in[0]) || !std::isfinite(in[1])) {
                alphas_[lens][base + x] = 0;
                points_[lens][base + x] = Point{0, 0};
                continue;
            }
            // Texture coordinates to texels about texel centres.
            points_[lens][base + x] =
                Point{clampFixed(static_cast<double>(in[0]) * sourceWidth_ - 0.5, sourceWidth_),
                      clampFixed(static_cast<double>(in[1]) * sourceHeight_ - 0.5, sourceHeight_)};
        }
    }
}

void StitchRemap::finish() {
    const int cw = width_ / 2;
    const int ch = height_ / 2;
    const int sourceChromaWidth = (sourceWidth_ + 1) / 2;
    const int sourceChromaHeight = (sourceHeight_ + 1) / 2;
    for (int lens = 0; lens < kLenses; ++lens) {
        for (int j = 0; j < ch; ++j) {
            for (int i = 0; i < cw; ++i) {
                int64_t sx = 0;
                int64_t sy = 0;
                int alphaSum = 0;
                int covered = 0;
                for (int k = 0; k < 4; ++k) {
                    const size_t at = static_cast<size_t>(2 * j + k / 2) * width_ + 2 * i + k % 2;
                    const uint8_t a = alphas_[lens][at];
                    if (a != 0) {
                        sx += points_[lens][at].x;
                        sy += points_[lens][at].y;
                        alphaSum += a;
                        ++covered;
                    }
                }
                const size_t c = static_cast<size_t>(j) * cw + i;
                chromaAlphas_[lens][c] = static_cast<uint8_t>((alphaSum + 2) / 4);
                if (covered == 0) {
                    chromaPoints_[lens][c] = Point{0, 0};
                    continue;
                }
                // The mean luma point, in chroma texels: a chroma sample sits between two luma
                // samples each way.
                const double mx = static_cast<double>(sx) / covered / kOne;
                const double my = static_cast<double>(sy) / covered / kOne;
                chromaPoints_[lens][c] = Point{clampFixed((mx - 0.5) / 2.0, sourceChromaWidth),
                                               clampFixed((my - 0.5) / 2.0, sourceChromaHeight)};
            }
        }
    }
    ready_ = true;
}

StitchRemap::Point StitchRemap::point(int lens, int x, int y) const {
    return points_[lens][static_cast<size_t>(y) * width_ + x];
}

uint8_t StitchRemap::alpha(int lens, int x, int y) const {
    return alphas_[lens][static_cast<size_t>(y) * width_ + x];
}

void StitchRemap::lumaRows(const Planes& src, uint8_t* out, size_t stride, int first, int end,
                           const LensColour* colour, int background) const {
    const auto sample = [&](int lens, size_t at) {
        const Point p = points_[lens][at];
        const int y = bilinear(src.y.data, src.y.stride, src.y.width, src.y.height, p.x, p.y);
        if (colour[lens].identity) {
            return y;
        }
        const int32_t cx = std::clamp((p.x - kOne / 2) >> 1, 0, (src.u.width - 1) * kOne);
        const int32_t cy = std::clamp((p.y - kOne / 2) >> 1, 0, (src.u.height - 1) * kOne);
        const int u = bilinear(src.u.data, src.u.stride, src.u.width, src.u.height, cx, cy);
        const int v = bilinear(src.v.data, src.v.stride, src.v.width, src.v.height, cx, cy);
        return affine(colour[lens].m, 0, y, u, v);
    };
    for (int row = first; row < end; ++row) {
        uint8_t* line = out + static_cast<size_t>(row) * stride;
        const size_t base = static_cast<size_t>(row) * width_;
        const uint8_t* under = alphas_[0].data() + base;
        const uint8_t* overA = alphas_[1].data() + base;
        for (int x = 0; x < width_; ++x) {
            const int a1 = overA[x];
            if (a1 == 255) {
                line[x] = static_cast<uint8_t>(sample(1, base + x));
                continue;
            }
            const int a0 = under[x];
            int value = background;
            if (a0 != 0) {
                const int s0 = sample(0, base + x);
                value = a0 == 255 ? s0 : over(s0, background, a0);
            }
            if (a1 != 0) {
                value = over(sample(1, base + x), value, a1);
            }
            line[x] = static_cast<uint8_t>(value);
        }
    }
}

void StitchRemap::chromaRows(const Planes& src, uint8_t* outU, uint8_t* outV, size_t strideU,
                             size_t strideV, int first, int end, const LensColour* colour,
                             const uint8_t* background) const {
    const int cw = width_ / 2;
    const auto sample = [&](int lens, size_t at, int* u, int* v) {
        const Point p = chromaPoints_[lens][at];
        *u = bilinear(src.u.data, src.u.stride, src.u.width, src.u.height, p.x, p.y);
        *v = bilinear(src.v.data, src.v.stride, src.v.width, src.v.height, p.x, p.y);
        if (colour[lens].identity) {
            return;
        }
        const int32_t lx = std::clamp(2 * p.x + kOne / 2, 0, (src.y.width - 1) * kOne);
        const int32_t ly = std::clamp(2 * p.y + kOne / 2, 0, (src.y.height - 1) * kOne);
        const int y = bilinear(src.y.data, src.y.stride, src.y.width, src.y.height, lx, ly);
        const int u0 = *u;
        const int v0 = *v;
        *u = affine(colour[lens].m, 1, y, u0, v0);
        *v = affine(colour[lens].m, 2, y, u0, v0);
    };
    for (int row = first; row < end; ++row) {
        uint8_t* lineU = outU + static_cast<size_t>(row) * strideU;
        uint8_t* lineV = outV + static_cast<size_t>(row) * strideV;
        const size_t base = static_cast<size_t>(row) * cw;
        for (int x = 0; x < cw; ++x) {
            const size_t at = base + x;
            const int a1 = chromaAlphas_[1][at];
            int u = 0;
            int v = 0;
            if (a1 == 255) {
                sample(1, at, &u, &v);
            } else {
                u = background[1];
                v = background[2];
                const int a0 = chromaAlphas_[0][at];
                if (a0 != 0) {
                    int u0 = 0;
                    int v0 = 0;
                    sample(0, at, &u0, &v0);
                    u = over(u0, u, a0);
                    v = over(v0, v, a0);
                }
                if (a1 != 0) {
                    int u1 = 0;
                    int v1 = 0;
                    sample(1, at, &u1, &v1);
                    u = over(u1, u, a1);
                    v = over(v1, v, a1);
                }
            }
            lineU[x] = static_cast<uint8_t>(u);
            lineV[x] = static_cast<uint8_t>(v);
        }
    }
}

bool StitchRemap::apply(const platform::PixelBuffer& src, platform::PixelBuffer& dst,
                        const LensColour colour[kLenses], const uint8_t background[3],
                        platform::SliceRunner& runner) const {
    if (!ready_ || !src.isPlanar() || !dst.isPlanar() || src.width() != sourceWidth_ ||
        src.height() != sourceHeight_ || dst.width() != width_ || dst.height() != height_ ||
        src.baseAddress() == nullptr || dst.baseAddress() == nullptr) {
        return false;
    }
    const auto plane = [&src](int i) {
        return Plane{src.planeBaseAddress(i), src.bytesPerRowOfPlane(i), src.widthOfPlane(i),
                     src.heightOfPlane(i)};
    };
    const Planes planes{plane(0), plane(1), plane(2)};
    uint8_t* outY = dst.planeBaseAddress(0);
    uint8_t* outU = dst.planeBaseAddress(1);
    uint8_t* outV = dst.planeBaseAddress(2);
    const size_t strideY = dst.bytesPerRowOfPlane(0);
    const size_t strideU = dst.bytesPerRowOfPlane(1);
    const size_t strideV = dst.bytesPerRowOfPlane(2);
    const int slices = (height_ + kSliceRows - 1) / kSliceRows;
    auto job = [&](int slice) {
        const int first = slice * kSliceRows;
        const int end = std::min(height_, first + kSliceRows);
        lumaRows(planes, outY, strideY, first, end, colour, background[0]);
        chromaRows(planes, outU, outV, strideU, strideV, first / 2, end / 2, colour, background);
    };
    runner.run(slices, job);
    return true;
}

}  // namespace stitching
