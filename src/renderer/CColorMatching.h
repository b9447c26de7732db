#pragma once
// Evens out exposure and white balance between two fisheye images joined into one picture: for
// each lens it samples 32 sectors of the ring both lenses see, compares facing sectors and derives
// one red, green and blue gain per lens towards their common geometric mean, smoothed over
// frames. Lens 0 is the 155-degree lens (or the first camera), lens 1 the 235-degree lens.
// Sectors are numbered clockwise from the top of the image circle, 11.25 degrees apart.
// Makes no GL calls. Thread rule: one thread at a time (its expander's draws).

#include <cstddef>
#include <cstdint>

namespace platform {
class PixelBuffer;
}

namespace renderer {

class CColorMatching {
public:
    static constexpr int kSectors = 32;
    static constexpr int kRadialSteps = 16;
    static constexpr int kAngularSteps = 16;
    static constexpr int kPointsPerSector = kRadialSteps * kAngularSteps;
    static constexpr int kPoints = kSectors * kPointsPerSector;
    static constexpr int kMinValidSectors = 9;

    struct RGB_f {
        float r;
        float g;
        float b;
    };
    // Pixel coordinates of every sample point: sector s, radial step h, angular step k at
    // s * 256 + h * 16 + k.
    struct StatisticsMap {
        int32_t x[kPoints];
        int32_t y[kPoints];
    };
    // Mean linear colour of each sector.
    struct StatisticValue {
        RGB_f sector[kSectors];
    };

    CColorMatching();

    // Builds the sample map of a lens for an image width and lens model; -1 for a lens other
    // than 0 or 1, else 0.
    int Setting(int lens, int width, int lensModel, float value);
    // Gathers the sector statistics of a lens from a BGRA frame of rows of stride bytes
    // (stride / 4 pixels wide) and the given height. Points outside the frame are skipped.
    int SetFrame(int lens, const uint8_t* bgra, size_t stride, int height);
    // The same from a locked planar YUV frame, each sample point's colour made from its planes.
    int SetPlanarFrame(int lens, const platform::PixelBuffer& frame);
    // New gains for both lenses; selector != 0 uses the ratio limit 1.3, else 2.5.
    void GetCMValue(bool reset, RGB_f* lens0, RGB_f* lens1, int selector);

    const StatisticsMap& map(int lens) const { return maps_[lens == 1 ? 1 : 0]; }
    const StatisticValue& statistics(int lens) const { return stats_[lens == 1 ? 1 : 0]; }

    static void PrepareStatisticMap(StatisticsMap& map, int width, int lensModel);
    static void GetStatistics(const uint8_t* pixels, size_t stride, int bytesPerPixel, int height,
                              const StatisticsMap& map, StatisticValue& statistics);
    static void GetPlanarStatistics(const platform::PixelBuffer& frame, const StatisticsMap& map,
                                    StatisticValue& statistics);

private:
    int width_[2] = {0, 0};
    int model_[2] = {-1, -1};  // lens model each map was made for; -1 before the first
    float value_ = 30.0f;
    StatisticsMap maps_[2];
    StatisticValue stats_[2];
    RGB_f gain_[2];
    RGB_f previous_[2];
    float smoothing_ = 0.9f;
};

}  // namespace renderer
