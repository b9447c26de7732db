/*
 * Derives one colour gain per lens by comparing the ring of the scene that two fisheye images
 * share. Setting turns an image width and lens model into a map of sample points, SetFrame or
 * SetPlanarFrame averages linear light over the sectors of that map, and GetCMValue pairs the
 * sectors of both lenses and turns their ratios into gains. Maps, statistics and previous gains
 * persist between calls, so Setting has to come before the first frame of a lens, and both lenses
 * need a frame before GetCMValue finds usable sectors.
 */
#include "renderer/CColorMatching.h"

#include <cmath>
#include <cstring>

#include "platform/PixelBuffer.h"
#include "platform/YuvConversion.h"
#include "renderer/GammaTable.h"
#include "renderer/LensCompensation.h"

namespace renderer {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg8 = 0.13962634015954636;
constexpr double kDeg6 = 0.10471975511965977;
constexpr double kDeg20 = 0.3490658503988659;

bool channelAgrees(float a, float b, float threshold) {
    if (a == 0.0f || b == 0.0f) {
        return false;
    }
    const float larger = a > b ? a : b;
    const float smaller = a > b ? b : a;
    return larger < threshold * smaller;
}

}  // namespace

// Zeroed statistics fail channelAgrees in every sector, so GetCMValue gives gains of 1 before any
// frame has arrived, and the first smoothed result starts from neutral.
CColorMatching::CColorMatching() {
    std::memset(maps_, 0, sizeof maps_);
    std::memset(stats_, 0, sizeof stats_);
    for (int lens = 0; lens < 2; ++lens) {
        gain_[lens] = RGB_f{1.0f, 1.0f, 1.0f};
        previous_[lens] = RGB_f{1.0f, 1.0f, 1.0f};
    }
}

// The default case takes one image circle across the whole width. The listed models take two
// circles side by side, so the radius is a quarter of the width and the second circle is shifted
// by half of it: at width 1920, model 3 is centred on (480, 480) and model 4 on (1440, 480).
void CColorMatching::PrepareStatisticMap(StatisticsMap& map, int width, int model) {
    double f = kPi / 2.0;
    double e = kDeg20;
    double radius = width / 2.0;
    double offset = 0.0;
    switch (model) {
        case 3:
        case 5:
        case 9:
            // Paired models have angles that add up to 180 degrees, about 73 here and 107 for
            // models 4, 6 and 10, so two lenses facing opposite ways sample the same ring.
            // Changing one angle alone would compare different directions.
            f = 1.2740903539558606;
            e = kDeg8;
            radius = width / 4.0;
            break;
        case 4:
        case 6:
        case 10:
            f = 1.8675022996339325;
            e = kDeg8;
            radius = width / 4.0;
            offset = width / 2.0;
            break;
        case 7:
            f = 1.213003830136059;
            e = kDeg6;
            radius = width / 4.0;
            break;
        case 8:
            f = 1.9285888234537343;
            e = kDeg6;
            radius = width / 4.0;
            offset = width / 2.0;
            break;
        default:
            break;
    }
    for (int s = 0; s < kSectors; ++s) {
        for (int h = 0; h < kRadialSteps; ++h) {
            // The band starts at its lower edge and ends one step short of the upper one: with f
            // at 90 degrees and e at 20, theta runs from 80 to 98.75.
            const double theta = f - e / 2.0 + e * h / 16.0;
            const double rho = radius * lensModelRadius(model, theta);
            for (int k = 0; k < kAngularSteps; ++k) {
                // Going back half a sector puts the middle of sector 0 at the top; the extra half
                // angular step, pi / 512, spreads the 16 points evenly about the sector's middle.
                const double phi = (s - 0.5) * kPi / 16.0 + kPi / 512.0 + k * kPi / 256.0;
                const int index = s * kPointsPerSector + h * kAngularSteps + k;
                map.x[index] = static_cast<int32_t>(radius + offset + rho * std::sin(phi));
                map.y[index] = static_cast<int32_t>(radius - rho * std::cos(phi));
            }
        }
    }
}

namespace {

// Sector means of the points inside a width x height frame; rgbAt(x, y, rgb) reads one point.
template <typename RgbAt>
void gatherStatistics(int64_t width, int64_t height, const CColorMatching::StatisticsMap& map,
                      CColorMatching::StatisticValue& statistics, RgbAt rgbAt) {
    constexpr int kSectors = CColorMatching::kSectors;
    constexpr int kPointsPerSector = CColorMatching::kPointsPerSector;
    for (int s = 0; s < kSectors; ++s) {
        float red = 0.0f;
        float green = 0.0f;
        float blue = 0.0f;
        int read = 0;
        for (int p = 0; p < kPointsPerSector; ++p) {
            const int32_t x = map.x[s * kPointsPerSector + p];
            const int32_t y = map.y[s * kPointsPerSector + p];
            // A map made for another frame shape may point outside this one.
            if (x < 0 || y < 0 || x >= width || y >= height) {
                continue;
            }
            uint8_t rgb[3];
            rgbAt(x, y, rgb);
            // Sums are taken in linear light, because gamma-coded bytes do not add up in
            // proportion to brightness.
            red += degamma(rgb[0]);
            green += degamma(rgb[1]);
            blue += degamma(rgb[2]);
            ++read;
        }
        // A partly covered sector is divided by the points really read, so skipped ones do not
        // darken it. With none read it becomes 0, which channelAgrees later refuses.
        const float scale = read == kPointsPerSector ? 1.0f / 256.0f
                            : read > 0               ? 1.0f / static_cast<float>(read)
                                                     : 0.0f;
        statistics.sector[s] = CColorMatching::RGB_f{red * scale, green * scale, blue * scale};
    }
}

}  // namespace

void CColorMatching::GetStatistics(const uint8_t* pixels, size_t stride, int bytesPerPixel,
                                   int height, const StatisticsMap& map,
                                   StatisticValue& statistics) {
    // Unusable input leaves the statistics of the last good frame in place.
    if (pixels == nullptr || stride == 0 || bytesPerPixel < 3 || height <= 0) {
        return;
    }
    const int64_t width = static_cast<int64_t>(stride / static_cast<size_t>(bytesPerPixel));
    gatherStatistics(width, height, map, statistics, [&](int32_t x, int32_t y, uint8_t* rgb) {
        const uint8_t* pixel = pixels + static_cast<size_t>(y) * stride +
                               static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel);
        rgb[0] = pixel[2];
        rgb[1] = pixel[1];
        rgb[2] = pixel[0];
    });
}

void CColorMatching::GetPlanarStatistics(const platform::PixelBuffer& frame,
                                         const StatisticsMap& map, StatisticValue& statistics) {
    if (!frame.isPlanar() || frame.baseAddress() == nullptr) {
        return;
    }
    // Made once per frame, as up to 8192 sample points use it.
    const platform::YuvConversion::Matrix matrix =
        platform::YuvConversion::toRgb(frame.yuvMatrix(), frame.yuvRange());
    gatherStatistics(frame.width(), frame.height(), map, statistics,
                     [&](int32_t x, int32_t y, uint8_t* rgb) {
                         platform::YuvConversion::pixelAt(frame, matrix, x, y, rgb);
                     });
}

int CColorMatching::Setting(int lens, int width, int lensModel, float value) {
    if (lens != 0 && lens != 1) {
        return -1;
    }
    // The map depends only on the width and the model: frames of one stream reuse it.
    if (width_[lens] != width || model_[lens] != lensModel) {
        PrepareStatisticMap(maps_[lens], width, lensModel);
    }
    width_[lens] = width;
    model_[lens] = lensModel;
    value_ = value;
    return 0;
}

int CColorMatching::SetFrame(int lens, const uint8_t* bgra, size_t stride, int height) {
    if (lens == 0 || lens == 1) {
        GetStatistics(bgra, stride, 4, height, maps_[lens], stats_[lens]);
    }
    return 0;
}

int CColorMatching::SetPlanarFrame(int lens, const platform::PixelBuffer& frame) {
    if (lens == 0 || lens == 1) {
        GetPlanarStatistics(frame, maps_[lens], stats_[lens]);
    }
    return 0;
}

void CColorMatching::GetCMValue(bool reset, RGB_f* out0, RGB_f* out1, int selector) {
    const float threshold = selector != 0 ? 1.3f : 2.5f;
    float fsum0[3] = {0, 0, 0};
    float fsum1[3] = {0, 0, 0};
    int valid = 0;
    for (int k = 0; k < kSectors; ++k) {
        const RGB_f& a = stats_[0].sector[k];
        // The lenses see the ring from opposite sides, so clockwise in one is anticlockwise in the
        // other: sector 1 faces 31 and 8 faces 24, while 0 and 16 face their own number.
        const RGB_f& b = stats_[1].sector[(kSectors - k) % kSectors];
        const float av[3] = {a.r, a.g, a.b};
        const float bv[3] = {b.r, b.g, b.b};
        bool agree = true;
        for (int c = 0; c < 3; ++c) {
            agree = agree && channelAgrees(av[c], bv[c], threshold);
        }
        if (!agree) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            // g / a equals sqrt(b / a), which brings both lenses to the same value: for 0.2 and
            // 0.3, g is about 0.245 and the gains about 1.22 and 0.82.
            const float g = std::sqrt(av[c] * bv[c]);
            fsum0[c] += g / av[c];
            fsum1[c] += g / bv[c];
        }
        ++valid;
    }
    const bool statisticsValid = valid >= kMinValidSectors;
    RGB_f fresh0{1.0f, 1.0f, 1.0f};
    RGB_f fresh1{1.0f, 1.0f, 1.0f};
    if (statisticsValid) {
        const float n = static_cast<float>(valid);
        fresh0 = RGB_f{fsum0[0] / n, fsum0[1] / n, fsum0[2] / n};
        fresh1 = RGB_f{fsum1[0] / n, fsum1[1] / n, fsum1[2] / n};
    }
    const float alpha = smoothing_;
    // At a smoothing of 0.9 a new value counts for a tenth: 1.2 after 1.0 gives 1.02.
    const auto smooth = [alpha](const RGB_f& now, const RGB_f& before) {
        return RGB_f{(1.0f - alpha) * now.r + alpha * before.r,
                     (1.0f - alpha) * now.g + alpha * before.g,
                     (1.0f - alpha) * now.b + alpha * before.b};
    };
    // A reset ignores the history and takes the fresh gains whole, or 1 when too few sectors
    // agree. Without a reset, too few sectors hold the previous gains.
    if (statisticsValid && reset) {
        gain_[0] = fresh0;
        gain_[1] = fresh1;
    } else if (statisticsValid) {
        gain_[0] = smooth(fresh0, previous_[0]);
        gain_[1] = smooth(fresh1, previous_[1]);
    } else if (reset) {
        gain_[0] = gain_[1] = RGB_f{1.0f, 1.0f, 1.0f};
    } else {
        gain_[0] = previous_[0];
        gain_[1] = previous_[1];
    }
    // Keeps the gains handed out, not the raw measurement, so the next smoothing continues from
    // what was last used.
    previous_[0] = gain_[0];
    previous_[1] = gain_[1];
    if (out0 != nullptr) {
        *out0 = gain_[0];
    }
    if (out1 != nullptr) {
        *out1 = gain_[1];
    }
}

}  // namespace renderer
