#include "stitching/CpuStitch.h"

#include <algorithm>
#include <cmath>

namespace stitching {

namespace {

using platform::YuvConversion;

YuvConversion::Matrix diagonal(float r, float g, float b) {
    YuvConversion::Matrix m{};
    m.m[0] = r;
    m.m[5] = g;
    m.m[10] = b;
    m.m[15] = 1.0f;
    return m;
}

// The picture settings of the fragment stage, up to its clamp, as one affine map of rgb:
// brightness as an offset (0.5 neutral), contrast about mid-grey, saturation about the grey of
// the same weights, then the colour.
YuvConversion::Matrix pictureSettings(const CpuStitch::Settings& s) {
    YuvConversion::Matrix m = diagonal(1.0f, 1.0f, 1.0f);
    m.m[12] = m.m[13] = m.m[14] = s.brightness - 0.5f;
    YuvConversion::Matrix c = diagonal(s.contrast, s.contrast, s.contrast);
    c.m[12] = c.m[13] = c.m[14] = 0.5f * (1.0f - s.contrast);
    m = YuvConversion::multiply(c, m);
    const float weights[3] = {0.299f, 0.587f, 0.114f};
    YuvConversion::Matrix grey{};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            grey.m[column * 4 + row] =
                (column == row ? s.saturation : 0.0f) + (1.0f - s.saturation) * weights[column];
        }
    }
    grey.m[15] = 1.0f;
    m = YuvConversion::multiply(grey, m);
    return YuvConversion::multiply(diagonal(s.colour[0], s.colour[1], s.colour[2]), m);
}

// A matrix of fractions of 255 as rows of (x, y, z, offset) in code values.
void codeRows(const YuvConversion::Matrix& m, float (&rows)[3][4]) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            rows[row][column] = m.m[column * 4 + row];
        }
        rows[row][3] = m.m[12 + row] * 255.0f;
    }
}

// As selects, which the compiler turns into vector min and max.
inline float clamp255(float v) {
    const float low = v > 0.0f ? v : 0.0f;
    return low < 255.0f ? low : 255.0f;
}

// Rounded to a code; v already within 0..255.
inline float code(float v) {
    return static_cast<float>(static_cast<int>(v + 0.5f));
}

// Source pixels [from, to) of one row through a chain: luma y, the chroma terms of each pixel's
// chroma sample in cr, cg, cb; the output's codes into outY, outU and outV.
void colourSpan(const CpuStitch::Chain& c, const uint8_t* __restrict y, const float* __restrict cr,
                const float* __restrict cg, const float* __restrict cb, int from, int to,
                uint8_t* __restrict outY, uint8_t* __restrict outU, uint8_t* __restrict outV) {
    // Copies: a byte store may alias anything, and would make every coefficient a load.
    const float ky = c.toRgb[0][0];
    float p[3][4];
    float q[3][4];
    std::copy(&c.picture34[0][0], &c.picture34[0][0] + 12, &p[0][0]);
    std::copy(&c.toYuv[0][0], &c.toYuv[0][0] + 12, &q[0][0]);
    const float gr = c.gain[0];
    const float gg = c.gain[1];
    const float gb = c.gain[2];
    for (int x = from; x < to; ++x) {
        const float luma = ky * static_cast<float>(y[x]);
        // As the BGRA frame holds the pixel.
        const float r0 = code(clamp255(luma + cr[x]));
        const float g0 = code(clamp255(luma + cg[x]));
        const float b0 = code(clamp255(luma + cb[x]));
        // Picture settings, clamped; then the gains, clamped (identities when off).
        const float r1 = clamp255(p[0][0] * r0 + p[0][1] * g0 + p[0][2] * b0 + p[0][3]);
        const float g1 = clamp255(p[1][0] * r0 + p[1][1] * g0 + p[1][2] * b0 + p[1][3]);
        const float b1 = clamp255(p[2][0] * r0 + p[2][1] * g0 + p[2][2] * b0 + p[2][3]);
        const float r = clamp255(r1 * gr);
        const float g = clamp255(g1 * gg);
        const float b = clamp255(b1 * gb);
        outY[x] =
            static_cast<uint8_t>(code(clamp255(q[0][0] * r + q[0][1] * g + q[0][2] * b + q[0][3])));
        outU[x] =
            static_cast<uint8_t>(code(clamp255(q[1][0] * r + q[1][1] * g + q[1][2] * b + q[1][3])));
        outV[x] =
            static_cast<uint8_t>(code(clamp255(q[2][0] * r + q[2][1] * g + q[2][2] * b + q[2][3])));
    }
}

// The BGRA frame's red, green and blue of each pixel, as colourSpan gives them for a chain
// without settings, gains or output matrix, with none of those identity steps.
void heldSpan(const CpuStitch::Chain& c, const uint8_t* __restrict y, const float* __restrict cr,
              const float* __restrict cg, const float* __restrict cb, int from, int to,
              uint8_t* __restrict outR, uint8_t* __restrict outG, uint8_t* __restrict outB) {
    const float ky = c.toRgb[0][0];
    for (int x = from; x < to; ++x) {
        const float luma = ky * static_cast<float>(y[x]);
        outR[x] = static_cast<uint8_t>(code(clamp255(luma + cr[x])));
        outG[x] = static_cast<uint8_t>(code(clamp255(luma + cg[x])));
        outB[x] = static_cast<uint8_t>(code(clamp255(luma + cb[x])));
    }
}

}  // namespace

bool CpuStitch::mayClip(const Settings& settings) {
    if (!settings.picture && !settings.gains) {
        return false;
    }
    float p[3][4];
    codeRows(settings.picture ? pictureSettings(settings) : diagonal(1.0f, 1.0f, 1.0f), p);
    // An affine map takes the cube into the hull of its corners' images.
    for (int corner = 0; corner < 8; ++corner) {
        const float rgb[3] = {corner & 1 ? 255.0f : 0.0f, corner & 2 ? 255.0f : 0.0f,
                              corner & 4 ? 255.0f : 0.0f};
        for (int row = 0; row < 3; ++row) {
            const float v =
                p[row][0] * rgb[0] + p[row][1] * rgb[1] + p[row][2] * rgb[2] + p[row][3];
            for (int lens = 0; lens < 2; ++lens) {
                const float g = settings.gains ? settings.lensGains[lens][row] : 1.0f;
                // A hundredth of a level either way is rounding, not a clip.
                if (v < -0.01f || v > 255.01f || v * g > 255.01f || v * g < -0.01f) {
                    return true;
                }
            }
        }
    }
    return false;
}

int CpuStitch::workerBudget(int cores) {
    // Three quarters of the cores: the stitch is the export's longest stage, and the decoder's
    // and encoder's threads are not all busy at once (on 8 cores, 6 workers gave 17 frames a
    // second against 15 with 4, for the same CPU per frame; 8 gave no more).
    return std::max(1, cores * 3 / 4);
}

CpuStitch::CpuStitch(int threads) : workers_(std::max(1, threads)) {}

void CpuStitch::dropMap() {
    remap_.clear();
    key_.clear();
}

size_t CpuStitch::bytes() const {
    return remap_.bytes() + scratch_.capacity() * sizeof(float) + coloured_.capacity() +
           stitched_.capacity();
}

CpuStitch::Chain CpuStitch::chainFor(const Settings& settings, int lens, platform::YuvMatrix matrix,
                                     platform::YuvRange range) {
    Chain c{};
    codeRows(YuvConversion::toRgb(matrix, range), c.toRgb);
    c.picture = settings.picture;
    codeRows(settings.picture ? pictureSettings(settings) : diagonal(1.0f, 1.0f, 1.0f),
             c.picture34);
    c.gains = settings.gains;
    for (int i = 0; i < 3; ++i) {
        c.gain[i] = settings.gains ? settings.lensGains[lens][i] : 1.0f;
    }
    codeRows(YuvConversion::fromRgb(platform::YuvMatrix::BT709, platform::YuvRange::Limited),
             c.toYuv);
    return c;
}

void CpuStitch::colourOf(const Chain& chain, uint8_t y, uint8_t u, uint8_t v, float* yuv) {
    float cr = chain.toRgb[0][1] * u + chain.toRgb[0][2] * v + chain.toRgb[0][3];
    float cg = chain.toRgb[1][1] * u + chain.toRgb[1][2] * v + chain.toRgb[1][3];
    float cb = chain.toRgb[2][1] * u + chain.toRgb[2][2] * v + chain.toRgb[2][3];
    uint8_t out[3] = {0, 0, 0};
    colourSpan(chain, &y, &cr, &cg, &cb, 0, 1, out, out + 1, out + 2);
    for (int i = 0; i < 3; ++i) {
        yuv[i] = out[i];
    }
}

// Row pairs [firstPair, endPair) of the source: two luma rows and the chroma row they share,
// into the three full-size planes of out (stride bytes a row, height rows apart).
void CpuStitch::colourRows(const platform::PixelBuffer& src, const Chain chains[2], bool held,
                           int firstPair, int endPair, float* scratch) {
    const int w = src.width();
    const int h = src.height();
    const size_t stride = remap_.stride();
    const size_t planeBytes = stride * static_cast<size_t>(h);
    const size_t sw = static_cast<size_t>(w);
    float* cr = scratch;
    float* cg = cr + sw;
    float* cb = cg + sw;
    // The 155-degree lens's half first, then the 235-degree lens's.
    const int split = w / 2;
    for (int pair = firstPair; pair < endPair; ++pair) {
        const uint8_t* u =
            src.planeBaseAddress(1) + static_cast<size_t>(pair) * src.bytesPerRowOfPlane(1);
        const uint8_t* v =
            src.planeBaseAddress(2) + static_cast<size_t>(pair) * src.bytesPerRowOfPlane(2);
        const int rows = 2 * pair + 1 < h ? 2 : 1;
        for (int half = 0; half < 2; ++half) {
            const Chain& c = chains[half];
            const int from = half == 0 ? 0 : split;
            const int to = half == 0 ? split : w;
            // The chroma sample covering each pixel, as the BGRA conversion takes it.
            for (int x = from; x < to; ++x) {
                const float cu = u[x >> 1];
                const float cv = v[x >> 1];
                cr[x] = c.toRgb[0][1] * cu + c.toRgb[0][2] * cv + c.toRgb[0][3];
                cg[x] = c.toRgb[1][1] * cu + c.toRgb[1][2] * cv + c.toRgb[1][3];
                cb[x] = c.toRgb[2][1] * cu + c.toRgb[2][2] * cv + c.toRgb[2][3];
            }
            for (int r = 0; r < rows; ++r) {
                const size_t row = static_cast<size_t>(2 * pair + r);
                uint8_t* out = coloured_.data() + row * stride;
                const uint8_t* luma = src.planeBaseAddress(0) + row * src.bytesPerRowOfPlane(0);
                (held ? heldSpan : colourSpan)(c, luma, cr, cg, cb, from, to, out, out + planeBytes,
                                               out + 2 * planeBytes);
            }
        }
    }
}

bool CpuStitch::stitch(const platform::PixelBuffer& src, platform::PixelBuffer& dst,
                       const Settings& settings, const Motion& motion) {
    if (!remap_.ready() || !src.isPlanar() || src.baseAddress() == nullptr ||
        src.width() != sourceWidth_ || src.height() != sourceHeight_) {
        return false;
    }
    const int w = src.width();
    const int h = src.height();
    const size_t stride = remap_.stride();
    const size_t planeBytes = stride * static_cast<size_t>(h);
    if (coloured_.size() != 3 * planeBytes) {
        coloured_.assign(3 * planeBytes, 0);
    }
    const int pairs = (h + 1) / 2;
    const int slices = std::min(pairs, 4 * workers_.threads());
    const size_t perSlice = 3 * static_cast<size_t>(w);
    if (scratch_.size() != perSlice * static_cast<size_t>(slices)) {
        scratch_.assign(perSlice * static_cast<size_t>(slices), 0.0f);
    }
    // Where the settings and gains keep every colour inside the cube they are affine, and go
    // onto the source before the lookups; where they may clip, they follow each lookup, as the
    // fragment stage clamps the filtered colour.
    const bool after = mayClip(settings);
    Settings source = settings;
    if (after) {
        source.picture = false;
        source.gains = false;
    }
    // Where they follow, the planes hold the BGRA frame's red, green and blue as they are.
    const Chain chains[2] = {chainFor(source, 0, src.yuvMatrix(), src.yuvRange()),
                             chainFor(source, 1, src.yuvMatrix(), src.yuvRange())};
    auto colourJob = [&](int slice) {
        const int first = static_cast<int>(static_cast<int64_t>(pairs) * slice / slices);
        const int end = static_cast<int>(static_cast<int64_t>(pairs) * (slice + 1) / slices);
        colourRows(src, chains, after, first, end,
                   scratch_.data() + perSlice * static_cast<size_t>(slice));
    };
    workers_.run(slices, colourJob);

    const YuvConversion::Matrix toYuv =
        YuvConversion::fromRgb(platform::YuvMatrix::BT709, platform::YuvRange::Limited);
    uint8_t background[3];
    for (int row = 0; row < 3; ++row) {
        const float v = toYuv.m[row] * settings.background[0] +
                        toYuv.m[4 + row] * settings.background[1] +
                        toYuv.m[8 + row] * settings.background[2] + toYuv.m[12 + row];
        background[row] = static_cast<uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    }
    dst.setYuvColor(platform::YuvMatrix::BT709, platform::YuvRange::Limited);
    const StitchRemap::Planes planes{
        {coloured_.data(), coloured_.data() + planeBytes, coloured_.data() + 2 * planeBytes},
        stride,
        w,
        h};
    // StitchRemap's lens 0 is the 235-degree lens, lens 1 the 155-degree lens.
    StitchRemap::Colour colours[StitchRemap::kLenses];
    if (after) {
        const YuvConversion::Matrix toRgb =
            settings.picture ? pictureSettings(settings) : diagonal(1.0f, 1.0f, 1.0f);
        for (int lens = 0; lens < StitchRemap::kLenses; ++lens) {
            StitchRemap::Colour& c = colours[lens];
            codeRows(toRgb, c.toRgb);
            codeRows(toYuv, c.toYuv);
            for (int i = 0; i < 3; ++i) {
                c.gain[i] = settings.gains ? settings.lensGains[lens == 0 ? 1 : 0][i] : 1.0f;
            }
        }
    }
    const StitchRemap::Colour* lensColours = after ? colours : nullptr;
    const StitchRemap::RowLookups* rows = nullptr;
    if (motion.rows) {
        rowLookups_.prepare(motion.rowSettings, remap_.width(), remap_.height(), w, h);
        rows = &rowLookups_;
    }
    if (!motion.turned) {
        return remap_.draw(planes, rows, &dst, nullptr, background, workers_, lensColours);
    }
    // The stitched picture at full size, then sampled again where the turn takes each pixel.
    // Packed, so that each of the turn's lookups reads two neighbouring places of one picture
    // rather than of three planes.
    const size_t ow = static_cast<size_t>(remap_.width());
    const size_t outputBytes = 4 * ow * static_cast<size_t>(remap_.height());
    if (stitched_.size() != outputBytes) {
        stitched_.assign(outputBytes, 0);
    }
    uint8_t* const packed = stitched_.data();
    if (!remap_.draw(planes, rows, nullptr, packed, background, workers_, lensColours)) {
        return false;
    }
    turnLookups_.prepare(remap_.width(), remap_.height(), motion.turn);
    const StitchRemap::Planes stitched{
        {packed, packed + 1, packed + 2}, 4 * ow, remap_.width(), remap_.height(), 4};
    return remap_.draw(stitched, &turnLookups_, &dst, nullptr, background, workers_);
}

}  // namespace stitching
