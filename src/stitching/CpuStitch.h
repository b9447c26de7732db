#pragma once
// The export's stitch of the dual-lens flat picture on the CPU, from the decoder's planes into
// the encoder's planes. It draws the picture the shader passes draw, step for step: each source
// pixel's colour as the BGRA frame holds it (the source matrix and range, rounded and clamped to
// 8 bits), then per lookup the picture settings (one affine map, then a clamp), the lens's
// colour-matching gains (then a clamp), the output's matrix and range, and the lenses' blend.
// Where the settings and gains cannot take any colour outside the cube they are affine on it and
// go onto the source before the lookups (StitchRemap's linear filter and blend then follow, with
// the same result); otherwise they follow each lookup, as the fragment stage clamps the filtered
// colour.
// The map comes from the renderer's own stitch pass (DualToEq2Expander draws it into map());
// the settings are a snapshot taken per frame. A frame's motion moves the lookups off the map:
// the rolling-shutter rows give the stitch's lookups per frame (RollingShutterLookups), and the
// flat picture's turn samples the stitched picture a second time, as the view pass does
// (FlatTurnLookups). Made when an export's first frame needs it and dropped when the export
// ends, with its workers and buffers.
// Thread rule: one thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/SliceRunner.h"
#include "platform/YuvConversion.h"
#include "stitching/FlatTurnLookups.h"
#include "stitching/RollingShutterLookups.h"
#include "stitching/StitchRemap.h"

namespace stitching {

class CpuStitch {
public:
    // What the colours depend on, as the stitch pass's uniforms stand for this frame.
    struct Settings {
        bool picture = false;  // brightness, contrast, saturation and colour apply
        float brightness = 0.5f;
        float contrast = 1.0f;
        float saturation = 1.0f;
        float colour[3] = {1.0f, 1.0f, 1.0f};
        bool gains = false;  // the colour-matching gains apply
        // Red, green, blue per lens: the 155-degree lens, then the 235-degree lens.
        float lensGains[2][3] = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
        float background[3] = {0.0f, 0.0f, 0.0f};  // red, green, blue, 0..1
    };

    // The frame's motion, as the passes' uniforms stand (read during stitch() only).
    struct Motion {
        bool turned = false;  // the flat picture's turn applies
        float turn[16] = {};  // the stabilising rotation, column-major (directions only)
        bool rows = false;    // the rolling-shutter rows apply
        RollingShutterLookups::Settings rowSettings;
    };

    // Workers for the export's stitch: a share of the cores, the rest left to the decoder and
    // the encoder, which run at the same time.
    static int workerBudget(int cores);

    explicit CpuStitch(int threads);

    // The map for sources of this size: filled by the renderer's pass for the sizes and
    // settings in key; the source planes' rows are its stride apart.
    bool resetMap(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight) {
        sourceWidth_ = sourceWidth;
        sourceHeight_ = sourceHeight;
        return remap_.reset(outputWidth, outputHeight, sourceWidth, sourceHeight,
                            static_cast<size_t>(sourceWidth));
    }
    StitchRemap& map() { return remap_; }
    bool mapFits(const std::vector<float>& key) const { return remap_.ready() && key == key_; }
    void setMapKey(const std::vector<float>& key) { key_ = key; }
    void dropMap();

    // dst (planar, BT.709 limited, the map's output size) from src (planar, the map's source
    // size), both locked. False when a size does not match or a buffer cannot be made.
    bool stitch(const platform::PixelBuffer& src, platform::PixelBuffer& dst,
                const Settings& settings, const Motion& motion);

    int threads() const { return workers_.threads(); }
    // Bytes of the map and buffers held.
    size_t bytes() const;

    // One lens's colour steps in code values (0..255).
    struct Chain {
        float toRgb[3][4];
        bool picture;
        float picture34[3][4];
        bool gains;
        float gain[3];
        float toYuv[3][4];
    };
    static Chain chainFor(const Settings& settings, int lens, platform::YuvMatrix matrix,
                          platform::YuvRange range);
    // Whether the settings and gains can take a colour of the cube outside it (and so clip).
    static bool mayClip(const Settings& settings);
    // The output codes (Y, U, V) of one source sample through a chain, for the tests' checks.
    static void colourOf(const Chain& chain, uint8_t y, uint8_t u, uint8_t v, float* yuv);

private:
    // held: the planes take the BGRA frame's red, green and blue as they are (the chains' own
    // settings, gains and output matrix are not applied).
    void colourRows(const platform::PixelBuffer& src, const Chain chains[2], bool held,
                    int firstPair, int endPair, float* scratch);

    StitchRemap remap_;
    std::vector<float> key_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    platform::SliceRunner workers_;
    // The source in the output's colours: Y, U and V of every pixel, one plane after another.
    std::vector<uint8_t> coloured_;
    std::vector<float> scratch_;
    // Turned frames: the stitched picture before the turn (the output's full size, Y, U, V and a
    // spare byte a pixel).
    std::vector<uint8_t> stitched_;
    RollingShutterLookups rowLookups_;
    FlatTurnLookups turnLookups_;
};

}  // namespace stitching
