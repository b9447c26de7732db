#pragma once
// The dual-lens stitch's lookups and blend on the CPU: a per-pixel map of where each lens is
// sampled and how much of it shows, read from the renderer's own stitch pass (so the CPU picture
// is the one the shader draws), applied to each frame in slices on worker threads.
// Output pixel (x, y) takes, for lens 0 (drawn first, underneath) and lens 1 (blended over it),
// the source point (sx, sy) in source texels relative to texel centres, held in 1/256 texel,
// and an alpha of 0..255; bilinear lookups clamp to the frame's edge, as the renderer's texture
// does. The two lenses are blended over the background as the renderer's blend does.
// The source is three planes of the source's full size (Y, U, V of every pixel, as the BGRA
// frame the passes sample holds a colour per pixel), already in the output's colours
// (CpuStitch colours them): every output pixel takes Y, U and V through its own lookup, and a
// chroma sample of the output is the mean of its four pixels', as the read-back's conversion
// takes it, so small outputs filter as the passes do.
// A frame whose motion moves the lookups off the map (the rolling-shutter rows, the flat
// picture's turn) gives them row by row instead (RowLookups), from any source planes.
// Thread rule: one thread at a time; apply() and draw() run their slices on the runner given.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/SliceRunner.h"

namespace stitching {

class StitchRemap {
public:
    static constexpr int kLenses = 2;

    // Starts an empty map (every alpha 0) for these sizes; false for sizes it cannot take (odd
    // output sides, non-positive sizes). The source planes' rows are stride bytes apart.
    bool reset(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight, size_t stride);
    // Rows [firstRow, firstRow + rows) of one lens, as the map pass wrote them: per pixel
    // (u, v, alpha, 1) as floats, u and v the texture coordinates of the source frame.
    void setRows(int lens, int firstRow, int rows, const float* rgba);
    // Makes the lookups once every row is in.
    void finish();
    bool ready() const { return ready_; }
    void clear();
    size_t stride() const { return stride_; }
    // Bytes the map holds.
    size_t bytes() const;

    // A lens's colour after its lookup, in code values, for planes that hold red, green and
    // blue: rgb = toRgb (r, g, b, 1) clamped to 0..255, times gain, clamped again, then
    // (Y, U, V) = toYuv (rgb, 1).
    struct Colour {
        float toRgb[3][4];
        float gain[3];
        float toYuv[3][4];
    };

    // dst (planar, the output size, locked) from the three full-size source planes (stride()
    // bytes a row); background holds the Y, U, V codes of what neither lens covers. With
    // colours (lens 0, then lens 1), the planes hold red, green and blue, and each lookup takes
    // its lens's colour before the blend.
    // False when the output's size does not match.
    bool apply(const uint8_t* const source[3], platform::PixelBuffer& dst,
               const uint8_t background[3], platform::SliceRunner& runner,
               const Colour* colours = nullptr);

    // A lookup made for one frame: the source point in 1/256 texel about texel centres (clamped
    // to the source's edge when drawn) and how much of it shows, 0..255.
    struct Lookup {
        int32_t x;
        int32_t y;
        uint8_t alpha;
    };
    // Lookups made per frame, row by row, where the frame's motion moves them off the map.
    class RowLookups {
    public:
        virtual ~RowLookups() = default;
        // Output row y's lookups of lens 0 and lens 1 (the output's width each); called from
        // several workers at once.
        virtual void row(int y, Lookup* lens0, Lookup* lens1) const = 0;
        // True when lens 1 alone shows, fully, everywhere (row() then fills lens 1 only).
        virtual bool oneLens() const { return false; }
    };
    // Three planes of one size, rowBytes a row; or (pixelBytes 4) one packed picture whose
    // pixels hold the three samples in a row, plane[n] pointing at the first pixel's n-th.
    struct Planes {
        const uint8_t* plane[3];
        size_t rowBytes;
        int width;
        int height;
        int pixelBytes = 1;
    };
    // As apply(), with the lookups of rows (null: the map's) into source, and into either dst
    // or, where packed is given, the output's full size as Y, U, V and a spare byte a pixel
    // (four times its width a row, no chroma means): a picture a second draw samples again
    // with one-lens lookups (only they read a packed source).
    bool draw(const Planes& source, const RowLookups* rows, platform::PixelBuffer* dst,
              uint8_t* packed, const uint8_t background[3], platform::SliceRunner& runner,
              const Colour* colours = nullptr);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    // A point in 1/256 texel while the map is read in.
    struct Point {
        int32_t x;
        int32_t y;
    };
    // A lookup as applied: the byte offset of its top-left sample in a plane, the weights of
    // the samples to the right and below (0..255), how much of it shows, and in `second`
    // whether the pixel also shows the lower lens (kHasSecond: its lookup is the next one of the
    // second list) or shows the lower lens alone (kFirstIsLower).
    static constexpr uint8_t kHasSecond = 1;
    static constexpr uint8_t kFirstIsLower = 2;
    struct Tap {
        uint32_t offset;
        uint8_t fx;
        uint8_t fy;
        uint8_t alpha;
        uint8_t second;
    };
    static Tap tapFor(Point p, int width, int height, size_t stride, int pixelBytes = 1);
    // The first lookup of every pixel (the upper lens where it shows, else the lower one), the
    // lower lens's lookups of the pixels that show both, in pixel order, and where each row's
    // tiles start in that list.
    struct Layer {
        int width = 0;
        int height = 0;
        int tiles = 0;
        std::vector<Tap> first;
        std::vector<Tap> second;
        std::vector<uint32_t> secondStart;
        // Row y's first lookups, and its lower lookups from a tile on.
        const Tap* row(int y) const { return first.data() + static_cast<size_t>(y) * width; }
        const Tap* seconds(int y, int tile) const {
            return second.data() + secondStart[static_cast<size_t>(y) * tiles + tile];
        }
    };
    // Into layer (its storage kept): taps of lens 0 and lens 1, rows x width each.
    static void makeLayer(const Tap* lens0, const Tap* lens1, int width, int rows, Layer& layer);
    // A slice's storage for rows of per-frame lookups (one per worker, taken while a slice runs).
    struct RowScratch {
        std::atomic<bool> busy{false};
        std::vector<Lookup> lookups;
        std::vector<Tap> taps;
        Layer layer;
    };
    RowScratch& takeRowScratch(const Planes& source);
    // Output rows [first, end) of the three planes; row `origin` lands on out[n]. The planes
    // hold the output's colours, or (colouredRows) red, green and blue, each lookup then taking
    // its lens's colour before the blend.
    static void layerRows(const Layer& layer, const uint8_t* const* src, size_t rowBytes,
                          uint8_t* const* out, const size_t* stride, const uint8_t* background,
                          int first, int end, int origin);
    static void colouredRows(const Layer& layer, const uint8_t* const* src, size_t rowBytes,
                             uint8_t* const* out, const size_t* stride, const uint8_t* background,
                             int first, int end, int origin, const Colour* colours);

    int width_ = 0;
    int height_ = 0;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    bool ready_ = false;
    size_t stride_ = 0;
    // The map as it is read in, row after row, per lens (until finish() makes the layer).
    std::vector<Tap> reading_[kLenses];
    Layer layer_;
    // Per slice: the output's U and V at full size for a few rows, before their means.
    std::vector<uint8_t> scratch_;
    // For per-frame lookups: one per worker, made on the first such frame.
    std::vector<std::unique_ptr<RowScratch>> rowScratch_;
};

}  // namespace stitching
