#include "stitching/StitchRemap.h"

#include <algorithm>
#include <cmath>

namespace stitching {

namespace {

constexpr int kFractionBits = 8;
constexpr int kOne = 1 << kFractionBits;
// Rows of output per slice: small enough that the workers share the picture evenly.
constexpr int kSliceRows = 32;
// Output columns of a tile, within a slice.
constexpr int kTileColumns = 64;
// Output rows drawn at a time within a slice (even: two rows share a chroma row).
constexpr int kGroupRows = 8;
// A slice's scratch rows: U and V of a group at full size, and Y where the output is packed.
constexpr int kScratchRows = 3 * kGroupRows;

int32_t clampFixed(double texel, int size) {
    const double fixed = std::round(texel * kOne);
    return static_cast<int32_t>(std::clamp(fixed, 0.0, static_cast<double>((size - 1) * kOne)));
}

uint8_t clampCode(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The lookup of a tap, with 8-bit weights as the renderer's linear filter takes them, in
// 1/65536 of a code.
// The sample to the right lies step bytes on (1 in a plane, 4 in a packed picture).
inline int weighted(const uint8_t* data, size_t stride, uint32_t offset, int fx, int fy,
                    size_t step = 1) {
    const uint8_t* p = data + offset;
    const int top = p[0] * (kOne - fx) + p[step] * fx;
    const int bottom = p[stride] * (kOne - fx) + p[stride + step] * fx;
    return top * (kOne - fy) + bottom * fy;
}

// The same, rounded to a code.
inline int sample(const uint8_t* data, size_t stride, uint32_t offset, int fx, int fy,
                  size_t step = 1) {
    return (weighted(data, stride, offset, fx, fy, step) + (1 << (2 * kFractionBits - 1))) >>
           (2 * kFractionBits);
}

// Over a destination as the renderer's blend does it in an 8-bit target.
inline int over(int source, int destination, int alpha) {
    return (source * alpha + destination * (255 - alpha) + 127) / 255;
}

}  // namespace

bool StitchRemap::reset(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                        size_t stride) {
    clear();
    // Every lookup reads two samples each way.
    if (outputWidth <= 0 || outputHeight <= 0 || sourceWidth < 2 || sourceHeight < 2 ||
        (outputWidth & 1) != 0 || (outputHeight & 1) != 0 ||
        stride < static_cast<size_t>(sourceWidth)) {
        return false;
    }
    stride_ = stride;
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
    stride_ = 0;
    layer_ = {};
    scratch_ = {};
    rowScratch_.clear();
    rowScratch_.shrink_to_fit();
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
            tap = tapFor(p, sourceWidth_, sourceHeight_, stride_);
            tap.alpha = alpha;
        }
    }
}

void StitchRemap::finish() {
    makeLayer(reading_[0].data(), reading_[1].data(), width_, height_, layer_);
    for (int lens = 0; lens < kLenses; ++lens) {
        reading_[lens] = {};
    }
    const int slices = (height_ + kSliceRows - 1) / kSliceRows;
    scratch_.assign(static_cast<size_t>(slices) * kScratchRows * static_cast<size_t>(width_), 0);
    ready_ = true;
}

void StitchRemap::makeLayer(const Tap* lens0, const Tap* lens1, int width, int rows, Layer& layer) {
    layer.width = width;
    layer.height = rows;
    layer.tiles = (width + kTileColumns - 1) / kTileColumns;
    layer.first.resize(static_cast<size_t>(width) * rows);
    layer.secondStart.resize(static_cast<size_t>(rows) * layer.tiles);
    layer.second.clear();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x % kTileColumns == 0) {
                layer.secondStart[static_cast<size_t>(y) * layer.tiles + x / kTileColumns] =
                    static_cast<uint32_t>(layer.second.size());
            }
            const size_t at = static_cast<size_t>(y) * width + x;
            const Tap& upper = lens1[at];
            const Tap& lower = lens0[at];
            Tap& first = layer.first[at];
            if (upper.alpha == 0) {
                first = lower;
                first.second = kFirstIsLower;
            } else {
                first = upper;
                first.second = upper.alpha != 255 && lower.alpha != 0 ? kHasSecond : 0;
                if (first.second != 0) {
                    layer.second.push_back(lower);
                }
            }
        }
    }
}

StitchRemap::Tap StitchRemap::tapFor(Point p, int width, int height, size_t stride,
                                     int pixelBytes) {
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
    return Tap{static_cast<uint32_t>(static_cast<size_t>(y0) * stride +
                                     static_cast<size_t>(x0) * static_cast<size_t>(pixelBytes)),
               static_cast<uint8_t>(fx), static_cast<uint8_t>(fy), 0, 0};
}

namespace {

inline float clamp255(float v) {
    const float low = v > 0.0f ? v : 0.0f;
    return low < 255.0f ? low : 255.0f;
}

// Lookups of one lens within a tile's row whose colour steps run together: the filtered colour
// (unrounded, code values) of each, then its output codes. Room for a tile's upper lookups and
// as many lower ones.
constexpr int kBatch = 2 * kTileColumns;
struct ColourBatch {
    float in[3][kBatch];
    int out[3][kBatch];
    int count;
};

// The filtered colour of a lookup into the batch's next place, unrounded, as the texture unit
// hands it to the fragment stage (the settings may scale a rounding up to several levels);
// answers the place.
inline int gather(const uint8_t* const* src, size_t rowBytes, uint32_t offset, int fx, int fy,
                  ColourBatch& b) {
    const int at = b.count++;
    for (int n = 0; n < 3; ++n) {
        b.in[n][at] = static_cast<float>(weighted(src[n], rowBytes, offset, fx, fy)) *
                      (1.0f / (1 << (2 * kFractionBits)));
    }
    return at;
}

// The colour steps of every lookup in the batch, as one loop over arrays so that they run four
// or eight at a time; the same operations in the same order as one lookup's.
void colourBatch(const StitchRemap::Colour& c, ColourBatch& b) {
    // Copies: the coefficients stay in registers across the loop.
    float m[3][4];
    float q[3][4];
    std::copy(&c.toRgb[0][0], &c.toRgb[0][0] + 12, &m[0][0]);
    std::copy(&c.toYuv[0][0], &c.toYuv[0][0] + 12, &q[0][0]);
    const float g0 = c.gain[0];
    const float g1 = c.gain[1];
    const float g2 = c.gain[2];
    const float* __restrict x0 = b.in[0];
    const float* __restrict x1 = b.in[1];
    const float* __restrict x2 = b.in[2];
    int* __restrict y = b.out[0];
    int* __restrict u = b.out[1];
    int* __restrict v = b.out[2];
    const int count = b.count;
    for (int i = 0; i < count; ++i) {
        const float r =
            clamp255(clamp255(m[0][0] * x0[i] + m[0][1] * x1[i] + m[0][2] * x2[i] + m[0][3]) * g0);
        const float g =
            clamp255(clamp255(m[1][0] * x0[i] + m[1][1] * x1[i] + m[1][2] * x2[i] + m[1][3]) * g1);
        const float bl =
            clamp255(clamp255(m[2][0] * x0[i] + m[2][1] * x1[i] + m[2][2] * x2[i] + m[2][3]) * g2);
        y[i] =
            static_cast<int>(clamp255(q[0][0] * r + q[0][1] * g + q[0][2] * bl + q[0][3]) + 0.5f);
        u[i] =
            static_cast<int>(clamp255(q[1][0] * r + q[1][1] * g + q[1][2] * bl + q[1][3]) + 0.5f);
        v[i] =
            static_cast<int>(clamp255(q[2][0] * r + q[2][1] * g + q[2][2] * bl + q[2][3]) + 0.5f);
    }
}

}  // namespace

// Rows [first, end) of a layer whose planes already hold the output's colours: each lookup's
// Y, U and V rounded, then the lenses' blend.
void StitchRemap::layerRows(const Layer& layer, const uint8_t* const* src, size_t rowBytes,
                            uint8_t* const* out, const size_t* stride, const uint8_t* background,
                            int first, int end, int origin) {
    constexpr int N = 3;
    // Tile by tile: a tile's lookups stay in a small patch of the source, where a row's would
    // sweep a whole circle of it.
    for (int tile = 0; tile < layer.tiles; ++tile) {
        const int from = tile * kTileColumns;
        const int to = std::min(layer.width, from + kTileColumns);
        for (int row = first; row < end; ++row) {
            const Tap* taps = layer.row(row);
            const Tap* seconds = layer.seconds(row, tile);
            uint8_t* lines[N];
            for (int n = 0; n < N; ++n) {
                lines[n] = out[n] + static_cast<size_t>(row - origin) * stride[n];
            }
            for (int x = from; x < to; ++x) {
                const Tap t = taps[x];
                if (t.alpha == 0) {
                    for (int n = 0; n < N; ++n) {
                        lines[n][x] = background[n];
                    }
                    continue;
                }
                // The upper lens (1) unless only the lower one shows here.
                int upper[N];
                for (int n = 0; n < N; ++n) {
                    upper[n] = sample(src[n], rowBytes, t.offset, t.fx, t.fy);
                }
                if ((t.second & kHasSecond) == 0) {
                    for (int n = 0; n < N; ++n) {
                        lines[n][x] = static_cast<uint8_t>(
                            t.alpha == 255 ? upper[n] : over(upper[n], background[n], t.alpha));
                    }
                    continue;
                }
                // Both lenses: the lower over the background, the upper over that.
                const Tap lower = *seconds++;
                int under[N];
                for (int n = 0; n < N; ++n) {
                    under[n] = background[n];
                }
                if (lower.alpha != 0) {
                    for (int n = 0; n < N; ++n) {
                        const int s0 = sample(src[n], rowBytes, lower.offset, lower.fx, lower.fy);
                        under[n] = lower.alpha == 255 ? s0 : over(s0, under[n], lower.alpha);
                    }
                }
                for (int n = 0; n < N; ++n) {
                    lines[n][x] = static_cast<uint8_t>(over(upper[n], under[n], t.alpha));
                }
            }
        }
    }
}

void StitchRemap::colouredRows(const Layer& layer, const uint8_t* const* src, size_t rowBytes,
                               uint8_t* const* out, const size_t* stride, const uint8_t* background,
                               int first, int end, int origin, const Colour* colours) {
    constexpr int N = 3;
    // What each pixel of a tile's row shows: nothing (the background), the upper lookup alone,
    // the upper over the lower lookup, or the upper over the background where the lower shows
    // nothing.
    enum : uint8_t { kBackground, kUpper, kUpperOverLower, kUpperOverNothing };
    ColourBatch batch[kLenses];
    uint8_t kind[kTileColumns];
    uint8_t upperLens[kTileColumns];
    uint8_t upperAt[kTileColumns];
    uint8_t lowerAt[kTileColumns];
    uint8_t lowerAlpha[kTileColumns];
    for (int tile = 0; tile < layer.tiles; ++tile) {
        const int from = tile * kTileColumns;
        const int to = std::min(layer.width, from + kTileColumns);
        for (int row = first; row < end; ++row) {
            const Tap* taps = layer.row(row);
            const Tap* seconds = layer.seconds(row, tile);
            batch[0].count = batch[1].count = 0;
            // The filtered colours of the row's lookups, lens by lens.
            for (int x = from; x < to; ++x) {
                const int i = x - from;
                const Tap t = taps[x];
                if (t.alpha == 0) {
                    kind[i] = kBackground;
                    continue;
                }
                // The upper lens (1) unless only the lower one shows here.
                const int lens = (t.second & kFirstIsLower) != 0 ? 0 : 1;
                upperLens[i] = static_cast<uint8_t>(lens);
                upperAt[i] =
                    static_cast<uint8_t>(gather(src, rowBytes, t.offset, t.fx, t.fy, batch[lens]));
                if ((t.second & kHasSecond) == 0) {
                    kind[i] = kUpper;
                    continue;
                }
                const Tap lower = *seconds++;
                if (lower.alpha == 0) {
                    kind[i] = kUpperOverNothing;
                    continue;
                }
                kind[i] = kUpperOverLower;
                lowerAt[i] = static_cast<uint8_t>(
                    gather(src, rowBytes, lower.offset, lower.fx, lower.fy, batch[0]));
                lowerAlpha[i] = lower.alpha;
            }
            colourBatch(colours[0], batch[0]);
            colourBatch(colours[1], batch[1]);
            uint8_t* lines[N];
            for (int n = 0; n < N; ++n) {
                lines[n] = out[n] + static_cast<size_t>(row - origin) * stride[n];
            }
            // Both lenses: the lower over the background, the upper over that.
            for (int x = from; x < to; ++x) {
                const int i = x - from;
                if (kind[i] == kBackground) {
                    for (int n = 0; n < N; ++n) {
                        lines[n][x] = background[n];
                    }
                    continue;
                }
                const int alpha = taps[x].alpha;
                const ColourBatch& b = batch[upperLens[i]];
                if (kind[i] == kUpper && alpha == 255) {
                    for (int n = 0; n < N; ++n) {
                        lines[n][x] = static_cast<uint8_t>(b.out[n][upperAt[i]]);
                    }
                    continue;
                }
                for (int n = 0; n < N; ++n) {
                    const int upper = b.out[n][upperAt[i]];
                    int under = background[n];
                    if (kind[i] == kUpperOverLower) {
                        const int s0 = batch[0].out[n][lowerAt[i]];
                        under = lowerAlpha[i] == 255 ? s0 : over(s0, under, lowerAlpha[i]);
                    }
                    lines[n][x] = static_cast<uint8_t>(over(upper, under, alpha));
                }
            }
        }
    }
}

size_t StitchRemap::bytes() const {
    size_t total = scratch_.capacity() +
                   (layer_.first.capacity() + layer_.second.capacity()) * sizeof(Tap) +
                   layer_.secondStart.capacity() * sizeof(uint32_t);
    for (const std::vector<Tap>& taps : reading_) {
        total += taps.capacity() * sizeof(Tap);
    }
    for (const std::unique_ptr<RowScratch>& r : rowScratch_) {
        total += r->lookups.capacity() * sizeof(Lookup) +
                 (r->taps.capacity() + r->layer.first.capacity() + r->layer.second.capacity()) *
                     sizeof(Tap) +
                 r->layer.secondStart.capacity() * sizeof(uint32_t);
    }
    return total;
}

bool StitchRemap::apply(const uint8_t* const source[3], platform::PixelBuffer& dst,
                        const uint8_t background[3], platform::SliceRunner& runner,
                        const Colour* colours) {
    const Planes planes{{source[0], source[1], source[2]}, stride_, sourceWidth_, sourceHeight_};
    return draw(planes, nullptr, &dst, nullptr, background, runner, colours);
}

StitchRemap::RowScratch& StitchRemap::takeRowScratch(const Planes&) {
    // As many as workers, and a slice holds one only while it runs: one is always free.
    for (;;) {
        for (const std::unique_ptr<RowScratch>& r : rowScratch_) {
            bool expected = false;
            if (r->busy.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
                return *r;
            }
        }
    }
}

bool StitchRemap::draw(const Planes& source, const RowLookups* rows, platform::PixelBuffer* dst,
                       uint8_t* packed, const uint8_t background[3], platform::SliceRunner& runner,
                       const Colour* colours) {
    if (!ready_ || source.plane[0] == nullptr || source.plane[1] == nullptr ||
        source.plane[2] == nullptr || source.width < 2 || source.height < 2 ||
        source.rowBytes < static_cast<size_t>(source.width)) {
        return false;
    }
    if (rows == nullptr && (source.width != sourceWidth_ || source.height != sourceHeight_ ||
                            source.rowBytes != stride_)) {
        return false;
    }
    // A packed source is the turned picture's: only the one-lens lookups read it.
    if (source.pixelBytes != 1 && (rows == nullptr || !rows->oneLens())) {
        return false;
    }
    if (packed == nullptr && (dst == nullptr || !dst->isPlanar() || dst->width() != width_ ||
                              dst->height() != height_ || dst->baseAddress() == nullptr)) {
        return false;
    }
    const size_t w = static_cast<size_t>(width_);
    if (rows != nullptr) {
        const size_t workers = static_cast<size_t>(runner.threads());
        if (rowScratch_.size() != workers) {
            rowScratch_.clear();
            for (size_t i = 0; i < workers; ++i) {
                rowScratch_.push_back(std::make_unique<RowScratch>());
            }
        }
        for (const std::unique_ptr<RowScratch>& r : rowScratch_) {
            r->lookups.resize(2 * kGroupRows * w);
            r->taps.resize(2 * kGroupRows * w);
            r->layer.second.reserve(kGroupRows * w);
        }
    }
    uint8_t* outY = packed != nullptr ? nullptr : dst->planeBaseAddress(0);
    const size_t strideY = packed != nullptr ? w : dst->bytesPerRowOfPlane(0);
    uint8_t* const chromaOut[2] = {packed != nullptr ? nullptr : dst->planeBaseAddress(1),
                                   packed != nullptr ? nullptr : dst->planeBaseAddress(2)};
    const size_t chromaStrides[2] = {packed != nullptr ? 0 : dst->bytesPerRowOfPlane(1),
                                     packed != nullptr ? 0 : dst->bytesPerRowOfPlane(2)};
    const size_t step = static_cast<size_t>(source.pixelBytes);
    const int slices = (height_ + kSliceRows - 1) / kSliceRows;
    const uint8_t* const* src = source.plane;
    const size_t rowBytes = source.rowBytes;
    auto job = [&](int slice) {
        const int first = slice * kSliceRows;
        const int end = std::min(height_, first + kSliceRows);
        RowScratch* own = rows != nullptr ? &takeRowScratch(source) : nullptr;
        // A few rows at a time: Y straight into the output, U and V at full size into the
        // slice's scratch, then the mean of each two by two; or all three into the scratch,
        // then packed.
        uint8_t* chroma = scratch_.data() + static_cast<size_t>(slice) * kScratchRows * w;
        const size_t strides[3] = {strideY, w, w};
        for (int group = first; group < end; group += kGroupRows) {
            const int groupEnd = std::min(end, group + kGroupRows);
            uint8_t* const out[3] = {packed != nullptr
                                         ? chroma + 2 * kGroupRows * w
                                         : outY + static_cast<size_t>(group) * strideY,
                                     chroma, chroma + kGroupRows * w};
            const Layer* layer = &layer_;
            int from = group;
            int to = groupEnd;
            if (own != nullptr && rows->oneLens()) {
                // One fully shown lookup a pixel: straight from the lookups to the planes.
                const int n = groupEnd - group;
                Lookup* l1 = own->lookups.data() + kGroupRows * w;
                for (int r = 0; r < n; ++r) {
                    rows->row(group + r, nullptr, l1 + r * w);
                }
                const int32_t maxX = (source.width - 1) * kOne;
                const int32_t maxY = (source.height - 1) * kOne;
                for (int r = 0; r < n; ++r) {
                    const Lookup* in = l1 + static_cast<size_t>(r) * w;
                    uint8_t* lines[3] = {out[0] + static_cast<size_t>(r) * strides[0],
                                         out[1] + static_cast<size_t>(r) * strides[1],
                                         out[2] + static_cast<size_t>(r) * strides[2]};
                    for (size_t x = 0; x < w; ++x) {
                        const Tap t = tapFor(
                            Point{std::clamp(in[x].x, 0, maxX), std::clamp(in[x].y, 0, maxY)},
                            source.width, source.height, rowBytes, source.pixelBytes);
                        for (int p = 0; p < 3; ++p) {
                            lines[p][x] = static_cast<uint8_t>(
                                sample(src[p], rowBytes, t.offset, t.fx, t.fy, step));
                        }
                    }
                }
            } else if (own != nullptr) {
                // This group's lookups, made into a layer of its own rows.
                const int n = groupEnd - group;
                Lookup* l0 = own->lookups.data();
                Lookup* l1 = l0 + kGroupRows * w;
                Tap* t0 = own->taps.data();
                Tap* t1 = t0 + kGroupRows * w;
                for (int r = 0; r < n; ++r) {
                    rows->row(group + r, l0 + r * w, l1 + r * w);
                }
                const int32_t maxX = (source.width - 1) * kOne;
                const int32_t maxY = (source.height - 1) * kOne;
                for (size_t i = 0; i < static_cast<size_t>(n) * w; ++i) {
                    for (int lens = 0; lens < kLenses; ++lens) {
                        const Lookup& l = (lens == 0 ? l0 : l1)[i];
                        Tap& t = (lens == 0 ? t0 : t1)[i];
                        if (l.alpha == 0) {
                            t = Tap{0, 0, 0, 0, 0};
                            continue;
                        }
                        t = tapFor(Point{std::clamp(l.x, 0, maxX), std::clamp(l.y, 0, maxY)},
                                   source.width, source.height, rowBytes);
                        t.alpha = l.alpha;
                    }
                }
                makeLayer(t0, t1, width_, n, own->layer);
                layer = &own->layer;
                from = 0;
                to = n;
            }
            if (own != nullptr && rows->oneLens()) {
                // Drawn above.
            } else if (colours != nullptr) {
                colouredRows(*layer, src, rowBytes, out, strides, background, from, to, from,
                             colours);
            } else {
                layerRows(*layer, src, rowBytes, out, strides, background, from, to, from);
            }
            if (packed != nullptr) {
                // Y, U, V and a spare byte a pixel: a later lookup reads one place, not three.
                for (int row = group; row < groupEnd; ++row) {
                    const size_t at = static_cast<size_t>(row - group) * w;
                    uint8_t* o = packed + static_cast<size_t>(row) * 4 * w;
                    for (size_t x = 0; x < w; ++x) {
                        o[4 * x] = out[0][at + x];
                        o[4 * x + 1] = out[1][at + x];
                        o[4 * x + 2] = out[2][at + x];
                        o[4 * x + 3] = 0;
                    }
                }
                continue;
            }
            for (int row = group; row + 1 < groupEnd; row += 2) {
                for (int n = 0; n < 2; ++n) {
                    const uint8_t* a = out[1 + n] + static_cast<size_t>(row - group) * w;
                    const uint8_t* b = a + w;
                    uint8_t* o = chromaOut[n] + static_cast<size_t>(row / 2) * chromaStrides[n];
                    for (size_t x = 0; x < w / 2; ++x) {
                        o[x] = static_cast<uint8_t>(
                            (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
                    }
                }
            }
        }
        if (own != nullptr) {
            own->busy.store(false, std::memory_order_release);
        }
    };
    runner.run(slices, job);
    return true;
}

}  // namespace stitching
