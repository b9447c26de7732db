#include "stitching/StitchRemap.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace stitching {

namespace {

constexpr int kFractionBits = 8;
constexpr int kOne = 1 << kFractionBits;
// Rows of output per slice: small enough that the workers share the picture evenly.
constexpr int kSliceRows = 32;
// Output columns of a tile, within a slice.
constexpr int kTileColumns = 64;

int32_t clampFixed(double texel, int size) {
    const double fixed = std::round(texel * kOne);
    return static_cast<int32_t>(std::clamp(fixed, 0.0, static_cast<double>((size - 1) * kOne)));
}

uint8_t clampCode(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The lookup of a tap, with 8-bit weights as the renderer's linear filter takes them.
inline int sample(const uint8_t* data, size_t stride, uint32_t offset, int fx, int fy) {
    const uint8_t* p = data + offset;
    const int top = p[0] * (kOne - fx) + p[1] * fx;
    const int bottom = p[stride] * (kOne - fx) + p[stride + 1] * fx;
    return (top * (kOne - fy) + bottom * fy + (1 << (2 * kFractionBits - 1))) >>
           (2 * kFractionBits);
}

// Over a destination as the renderer's blend does it in an 8-bit target.
inline int over(int source, int destination, int alpha) {
    return (source * alpha + destination * (255 - alpha) + 127) / 255;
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

bool StitchRemap::reset(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                        size_t lumaStride, size_t chromaStride) {
    clear();
    // Every lookup reads two samples each way, in both planes.
    if (outputWidth <= 0 || outputHeight <= 0 || sourceWidth < 4 || sourceHeight < 4 ||
        (outputWidth & 1) != 0 || (outputHeight & 1) != 0 ||
        lumaStride < static_cast<size_t>(sourceWidth) ||
        chromaStride < static_cast<size_t>(sourceWidth + 1) / 2) {
        return false;
    }
    lumaStride_ = lumaStride;
    chromaStride_ = chromaStride;
    width_ = outputWidth;
    height_ = outputHeight;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    const size_t pixels = static_cast<size_t>(outputWidth) * static_cast<size_t>(outputHeight);
    for (int lens = 0; lens < kLenses; ++lens) {
        reading_[lens].assign(pixels, Tap{0, 0, 0, 0, 0});
    }
    return true;
}

void StitchRemap::clear() {
    ready_ = false;
    width_ = height_ = sourceWidth_ = sourceHeight_ = 0;
    lumaStride_ = chromaStride_ = 0;
    luma_ = {};
    chroma_ = {};
    for (int lens = 0; lens < kLenses; ++lens) {
        reading_[lens] = {};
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
            Tap& tap = reading_[lens][base + x];
            if (alpha == 0 || !std::isfinite(in[0]) || !std::isfinite(in[1])) {
                tap = Tap{0, 0, 0, 0, 0};
                continue;
            }
            // Texture coordinates to texels about texel centres.
            const Point p{
                clampFixed(static_cast<double>(in[0]) * sourceWidth_ - 0.5, sourceWidth_),
                clampFixed(static_cast<double>(in[1]) * sourceHeight_ - 0.5, sourceHeight_)};
            tap = tapFor(p, sourceWidth_, sourceHeight_, lumaStride_);
            tap.alpha = alpha;
        }
    }
}

void StitchRemap::finish() {
    const int cw = width_ / 2;
    const int ch = height_ / 2;
    const int sourceChromaWidth = (sourceWidth_ + 1) / 2;
    const int sourceChromaHeight = (sourceHeight_ + 1) / 2;
    std::vector<Tap> chromaTaps[kLenses];
    for (int lens = 0; lens < kLenses; ++lens) {
        chromaTaps[lens].assign(static_cast<size_t>(cw) * ch, Tap{0, 0, 0, 0, 0});
        for (int j = 0; j < ch; ++j) {
            for (int i = 0; i < cw; ++i) {
                int64_t sx = 0;
                int64_t sy = 0;
                int alphaSum = 0;
                int covered = 0;
                for (int k = 0; k < 4; ++k) {
                    const size_t at = static_cast<size_t>(2 * j + k / 2) * width_ + 2 * i + k % 2;
                    const Tap& t = reading_[lens][at];
                    if (t.alpha != 0) {
                        // The tap's point back in 1/256 texel.
                        sx += static_cast<int64_t>(t.offset % lumaStride_) * kOne + t.fx;
                        sy += static_cast<int64_t>(t.offset / lumaStride_) * kOne + t.fy;
                        alphaSum += t.alpha;
                        ++covered;
                    }
                }
                if (covered == 0) {
                    continue;
                }
                // The mean luma point, in chroma texels: a chroma sample sits between two luma
                // samples each way.
                const double mx = static_cast<double>(sx) / covered / kOne;
                const double my = static_cast<double>(sy) / covered / kOne;
                const Point q{clampFixed((mx - 0.5) / 2.0, sourceChromaWidth),
                              clampFixed((my - 0.5) / 2.0, sourceChromaHeight)};
                Tap& t = chromaTaps[lens][static_cast<size_t>(j) * cw + i];
                t = tapFor(q, sourceChromaWidth, sourceChromaHeight, chromaStride_);
                t.alpha = static_cast<uint8_t>((alphaSum + 2) / 4);
            }
        }
    }
    chroma_ = makeLayer(chromaTaps, cw, ch);
    luma_ = makeLayer(reading_, width_, height_);
    for (int lens = 0; lens < kLenses; ++lens) {
        reading_[lens] = {};
    }
    ready_ = true;
}

StitchRemap::Layer StitchRemap::makeLayer(const std::vector<Tap> taps[kLenses], int width,
                                          int height) {
    Layer layer;
    layer.width = width;
    layer.height = height;
    layer.tiles = (width + kTileColumns - 1) / kTileColumns;
    layer.first.resize(static_cast<size_t>(width) * height);
    layer.secondStart.resize(static_cast<size_t>(height) * layer.tiles);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x % kTileColumns == 0) {
                layer.secondStart[static_cast<size_t>(y) * layer.tiles + x / kTileColumns] =
                    static_cast<uint32_t>(layer.second.size());
            }
            const size_t at = static_cast<size_t>(y) * width + x;
            const Tap& upper = taps[1][at];
            const Tap& lower = taps[0][at];
            Tap& first = layer.first[at];
            if (upper.alpha == 0) {
                first = lower;
                first.second = 0;
            } else {
                first = upper;
                first.second = upper.alpha != 255 && lower.alpha != 0 ? 1 : 0;
                if (first.second != 0) {
                    layer.second.push_back(lower);
                }
            }
        }
    }
    return layer;
}

StitchRemap::Tap StitchRemap::tapFor(Point p, int width, int height, size_t stride) {
    int x0 = p.x >> kFractionBits;
    int y0 = p.y >> kFractionBits;
    int fx = p.x & (kOne - 1);
    int fy = p.y & (kOne - 1);
    // On the last column or row the lookup takes the sample before it at the least weight
    // (1/256: nothing inside a lens circle lies there).
    if (x0 >= width - 1) {
        x0 = width - 2;
        fx = kOne - 1;
    }
    if (y0 >= height - 1) {
        y0 = height - 2;
        fy = kOne - 1;
    }
    return Tap{static_cast<uint32_t>(static_cast<size_t>(y0) * stride + static_cast<size_t>(x0)),
               static_cast<uint8_t>(fx), static_cast<uint8_t>(fy), 0, 0};
}

namespace {

// A lens colour map in integers: out = (c[0] Y + c[1] U + c[2] V + c[3]) >> kAffineBits.
constexpr int kAffineBits = 14;
struct FixedAffine {
    int32_t c[3][4];
};

FixedAffine fixedAffine(const platform::YuvConversion::Matrix& m) {
    FixedAffine f{};
    const double scale = 1 << kAffineBits;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            f.c[row][column] = static_cast<int32_t>(std::lround(m.m[column * 4 + row] * scale));
        }
        // The offset in code values, with the rounding half folded in.
        f.c[row][3] = static_cast<int32_t>(std::lround(m.m[12 + row] * 255.0 * scale)) +
                      (1 << (kAffineBits - 1));
    }
    return f;
}

inline uint8_t clampShifted(int32_t sum) {
    const int32_t value = sum >> kAffineBits;
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline uint8_t mapped(const FixedAffine& f, int row, int y, int u, int v) {
    const int32_t value =
        (f.c[row][0] * y + f.c[row][1] * u + f.c[row][2] * v + f.c[row][3]) >> kAffineBits;
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

void StitchRemap::colourRows(const Planes& src, const Planes& out, int first, int end,
                             const LensColour* colour, int split) const {
    const FixedAffine lens[kLenses] = {fixedAffine(colour[0].m), fixedAffine(colour[1].m)};
    // Luma rows: each half with its lens's map, the chroma of the sample covering the pixel.
    for (int row = first; row < end; ++row) {
        const uint8_t* y = src.y.data + static_cast<size_t>(row) * src.y.stride;
        const uint8_t* u = src.u.data + static_cast<size_t>(row / 2) * src.u.stride;
        const uint8_t* v = src.v.data + static_cast<size_t>(row / 2) * src.v.stride;
        uint8_t* o = const_cast<uint8_t*>(out.y.data) + static_cast<size_t>(row) * out.y.stride;
        // Two luma samples share a chroma sample, so its part of the sum is made once.
        for (int half = 0; half < 2; ++half) {
            const FixedAffine& f = half == 0 ? lens[1] : lens[0];
            const int from = half == 0 ? 0 : (split + 1) / 2;
            const int to = half == 0 ? (split + 1) / 2 : src.u.width;
            const int32_t cy = f.c[0][0];
            for (int xc = from; xc < to; ++xc) {
                const int32_t chroma = f.c[0][1] * u[xc] + f.c[0][2] * v[xc] + f.c[0][3];
                const int x = 2 * xc;
                o[x] = clampShifted(cy * y[x] + chroma);
                if (x + 1 < src.y.width) {
                    o[x + 1] = clampShifted(cy * y[x + 1] + chroma);
                }
            }
        }
    }
    // Chroma rows: the mean of the four luma samples each chroma sample covers.
    for (int row = first / 2; row < (end + 1) / 2 && row < src.u.height; ++row) {
        const uint8_t* y0 = src.y.data + static_cast<size_t>(2 * row) * src.y.stride;
        const uint8_t* y1 = 2 * row + 1 < src.y.height ? y0 + src.y.stride : y0;
        const uint8_t* u = src.u.data + static_cast<size_t>(row) * src.u.stride;
        const uint8_t* v = src.v.data + static_cast<size_t>(row) * src.v.stride;
        uint8_t* ou = const_cast<uint8_t*>(out.u.data) + static_cast<size_t>(row) * out.u.stride;
        uint8_t* ov = const_cast<uint8_t*>(out.v.data) + static_cast<size_t>(row) * out.v.stride;
        for (int half = 0; half < 2; ++half) {
            const FixedAffine& f = half == 0 ? lens[1] : lens[0];
            const int from = half == 0 ? 0 : (split + 1) / 2;
            const int to = half == 0 ? (split + 1) / 2 : src.u.width;
            for (int x = from; x < to; ++x) {
                const int x0 = 2 * x;
                const int x1 = std::min(x0 + 1, src.y.width - 1);
                const int luma = (y0[x0] + y0[x1] + y1[x0] + y1[x1] + 2) >> 2;
                ou[x] = mapped(f, 1, luma, u[x], v[x]);
                ov[x] = mapped(f, 2, luma, u[x], v[x]);
            }
        }
    }
}

template <int N>
void StitchRemap::layerRows(const Layer& layer, const Plane* src, uint8_t* const* out,
                            const size_t* stride, const uint8_t* background, int first, int end) {
    const size_t rowBytes = src[0].stride;
    // Tile by tile: a tile's lookups stay in a small patch of the source, where a row's would
    // sweep a whole circle of it.
    for (int tile = 0; tile < layer.tiles; ++tile) {
        const int from = tile * kTileColumns;
        const int to = std::min(layer.width, from + kTileColumns);
        for (int row = first; row < end; ++row) {
            const Tap* taps = layer.first.data() + static_cast<size_t>(row) * layer.width;
            const Tap* seconds = layer.second.data() +
                                 layer.secondStart[static_cast<size_t>(row) * layer.tiles + tile];
            uint8_t* lines[N];
            for (int n = 0; n < N; ++n) {
                lines[n] = out[n] + static_cast<size_t>(row) * stride[n];
            }
            for (int x = from; x < to; ++x) {
                const Tap t = taps[x];
                if (t.second == 0) {
                    if (t.alpha == 255) {
                        for (int n = 0; n < N; ++n) {
                            lines[n][x] = static_cast<uint8_t>(
                                sample(src[n].data, rowBytes, t.offset, t.fx, t.fy));
                        }
                    } else if (t.alpha == 0) {
                        for (int n = 0; n < N; ++n) {
                            lines[n][x] = background[n];
                        }
                    } else {
                        for (int n = 0; n < N; ++n) {
                            lines[n][x] = static_cast<uint8_t>(
                                over(sample(src[n].data, rowBytes, t.offset, t.fx, t.fy),
                                     background[n], t.alpha));
                        }
                    }
                    continue;
                }
                // Both lenses: the lower over the background, the upper over that.
                const Tap lower = *seconds++;
                for (int n = 0; n < N; ++n) {
                    int under = background[n];
                    if (lower.alpha != 0) {
                        const int s0 =
                            sample(src[n].data, rowBytes, lower.offset, lower.fx, lower.fy);
                        under = lower.alpha == 255 ? s0 : over(s0, under, lower.alpha);
                    }
                    lines[n][x] = static_cast<uint8_t>(
                        over(sample(src[n].data, rowBytes, t.offset, t.fx, t.fy), under, t.alpha));
                }
            }
        }
    }
}

bool StitchRemap::apply(const platform::PixelBuffer& src, platform::PixelBuffer& dst,
                        const LensColour colour[kLenses], const uint8_t background[3],
                        platform::SliceRunner& runner) {
    if (!ready_ || !src.isPlanar() || !dst.isPlanar() || src.width() != sourceWidth_ ||
        src.height() != sourceHeight_ || dst.width() != width_ || dst.height() != height_ ||
        src.baseAddress() == nullptr || dst.baseAddress() == nullptr ||
        src.bytesPerRowOfPlane(0) != lumaStride_ || src.bytesPerRowOfPlane(1) != chromaStride_ ||
        src.bytesPerRowOfPlane(2) != chromaStride_) {
        return false;
    }
    const auto planesOf = [](const platform::PixelBuffer& b) {
        const auto plane = [&b](int i) {
            return Plane{b.planeBaseAddress(i), b.bytesPerRowOfPlane(i), b.widthOfPlane(i),
                         b.heightOfPlane(i)};
        };
        return Planes{plane(0), plane(1), plane(2)};
    };
    Planes planes = planesOf(src);
    // The lens colours go onto the source once (each lens's half of the frame), so the remap
    // itself only filters and blends.
    std::optional<platform::PixelBuffer::ScopedLock> coloured;
    if (!colour[0].identity || !colour[1].identity) {
        if (!coloured_ || coloured_->width() != sourceWidth_ ||
            coloured_->height() != sourceHeight_) {
            coloured_ = platform::PixelBuffer::create(sourceWidth_, sourceHeight_,
                                                      platform::PixelFormat::YUV420P);
            if (!coloured_) {
                return false;
            }
        }
        if (coloured_->bytesPerRowOfPlane(0) != lumaStride_ ||
            coloured_->bytesPerRowOfPlane(1) != chromaStride_) {
            return false;
        }
        coloured.emplace(coloured_);
        const Planes out = planesOf(*coloured_);
        const int split = sourceWidth_ / 2;
        const int sourceSlices = (sourceHeight_ + kSliceRows - 1) / kSliceRows;
        auto colourJob = [&](int slice) {
            const int first = slice * kSliceRows;
            colourRows(planes, out, first, std::min(sourceHeight_, first + kSliceRows), colour,
                       split);
        };
        runner.run(sourceSlices, colourJob);
        planes = out;
    }
    uint8_t* outY = dst.planeBaseAddress(0);
    uint8_t* outU = dst.planeBaseAddress(1);
    uint8_t* outV = dst.planeBaseAddress(2);
    const size_t strideY = dst.bytesPerRowOfPlane(0);
    const size_t strideU = dst.bytesPerRowOfPlane(1);
    const size_t strideV = dst.bytesPerRowOfPlane(2);
    const int slices = (height_ + kSliceRows - 1) / kSliceRows;
    const Plane chromaPlanes[2] = {planes.u, planes.v};
    uint8_t* const chromaOut[2] = {outU, outV};
    const size_t chromaStrides[2] = {strideU, strideV};
    auto job = [&](int slice) {
        const int first = slice * kSliceRows;
        const int end = std::min(height_, first + kSliceRows);
        layerRows<1>(luma_, &planes.y, &outY, &strideY, background, first, end);
        layerRows<2>(chroma_, chromaPlanes, chromaOut, chromaStrides, background + 1, first / 2,
                     end / 2);
    };
    runner.run(slices, job);
    return true;
}

}  // namespace stitching
