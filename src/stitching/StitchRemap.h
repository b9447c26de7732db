#pragma once
// The dual-lens stitch done on the CPU over YUV 4:2:0 planes: a per-pixel map of where each lens
// is sampled and how much of it shows, read from the renderer's own stitch pass (so the CPU
// picture is the one the shader draws), applied to each frame in slices on worker threads.
// Output pixel (x, y) of the luma plane takes, for lens 0 (drawn first, underneath) and lens 1
// (blended over it), the source point (sx, sy) in source texels relative to texel centres, held
// in 1/256 texel, and an alpha of 0..255; bilinear lookups clamp to the frame's edge, as the
// renderer's texture does. A chroma sample takes the mean of the four luma points it covers.
// Colours: each lens's half of the source goes through its own affine map of (Y, U, V, 1) in
// code values (source matrix and range, picture settings and gains, the output's matrix and
// range) once per frame, before the lookups, which filtering commutes with; the two lenses are
// then blended over the background as the renderer's blend does.
// Thread rule: one thread at a time; apply() runs its slices on the runner it is given.

#include <cstdint>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/SliceRunner.h"
#include "platform/YuvConversion.h"

namespace stitching {

class StitchRemap {
public:
    static constexpr int kLenses = 2;

    // out = m * (Y, U, V, 1) per lens, code values 0..255 (column-major, fractions of 255 as in
    // YuvConversion); identity set when m changes nothing, which takes the direct path.
    struct LensColour {
        platform::YuvConversion::Matrix m{};
        bool identity = true;
    };
    static LensColour colourFor(const platform::YuvConversion::Matrix& m);

    // Starts an empty map (every alpha 0) for these sizes; false for sizes it cannot take (odd
    // output sides, non-positive sizes).
    // The source's rows are lumaStride and chromaStride bytes apart (apply refuses others).
    bool reset(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
               size_t lumaStride, size_t chromaStride);
    // Rows [firstRow, firstRow + rows) of one lens, as the map pass wrote them: per pixel
    // (u, v, alpha, 1) as floats, u and v the texture coordinates of the source frame.
    void setRows(int lens, int firstRow, int rows, const float* rgba);
    // Derives the chroma map once every row is in.
    void finish();
    bool ready() const { return ready_; }
    void clear();

    // dst (planar, the output size) from src (planar, the source size), both locked; background
    // holds the Y, U, V codes of what neither lens covers. False when a size does not match.
    // The 155-degree lens's picture is the left half of the source, the other lens's the right
    // half: each half takes its own lens colour before the remap.
    bool apply(const platform::PixelBuffer& src, platform::PixelBuffer& dst,
               const LensColour colour[kLenses], const uint8_t background[3],
               platform::SliceRunner& runner);

private:
    // A point in 1/256 texel while the map is read in.
    struct Point {
        int32_t x;
        int32_t y;
    };
    // A lookup as applied: the byte offset of its top-left sample in the plane, the weights of
    // the samples to the right and below (0..255), how much of it shows, and whether the
    // pixel also shows the lower lens (its lookup is the next one of the layer's second list).
    struct Tap {
        uint32_t offset;
        uint8_t fx;
        uint8_t fy;
        uint8_t alpha;
        uint8_t second;
    };
    static Tap tapFor(Point p, int width, int height, size_t stride);
    // One plane size's map: the first lookup of every pixel (the upper lens where it shows,
    // else the lower one), the lower lens's lookups of the pixels that show both, in pixel
    // order, and where each row's tiles start in that list.
    struct Layer {
        int width = 0;
        int height = 0;
        int tiles = 0;
        std::vector<Tap> first;
        std::vector<Tap> second;
        std::vector<uint32_t> secondStart;
    };
    static Layer makeLayer(const std::vector<Tap> taps[kLenses], int width, int height);
    struct Plane {
        const uint8_t* data;
        size_t stride;
        int width;
        int height;
    };
    struct Planes {
        Plane y;
        Plane u;
        Plane v;
    };
    // Source rows [first, end) through the lens colours into out (columns before split take
    // lens 1's); chroma rows from first / 2.
    void colourRows(const Planes& src, const Planes& out, int first, int end,
                    const LensColour* colour, int split) const;
    // Output rows [first, end) of N planes that share one layer.
    template <int N>
    static void layerRows(const Layer& layer, const Plane* src, uint8_t* const* out,
                          const size_t* stride, const uint8_t* background, int first, int end);

    int width_ = 0;
    int height_ = 0;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    bool ready_ = false;
    size_t lumaStride_ = 0;
    size_t chromaStride_ = 0;
    // The map as it is read in, row after row, per lens (until finish() makes the layers).
    std::vector<Tap> reading_[kLenses];
    Layer luma_;
    Layer chroma_;  // half the size each way
    // The source with the lens colours applied, reused from frame to frame.
    platform::PixelBufferRef coloured_;
};

}  // namespace stitching
