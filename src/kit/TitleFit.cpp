/*
 * Measures a title and steps its font down one pixel at a time until it fits.
 */
#include "kit/TitleFit.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>

namespace kit {

QFont TitleFit::fitted(const QFont& font, const QString& title, double room) {
    if (title.isEmpty() || room <= 0 || QFontMetricsF(font).horizontalAdvance(title) <= room) {
        return font;
    }
    // pixelSize() is -1 for a font set in points, so the resolved size is used.
    const int own = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    QFont smaller = font;
    for (int pixels = own - 1; pixels > kMinPixels; --pixels) {
        smaller.setPixelSize(pixels);
        if (QFontMetricsF(smaller).horizontalAdvance(title) <= room) {
            return smaller;
        }
    }
    // Reached when nothing above the minimum fits; the result is not measured and may still be too
    // wide. A font already at 5 pixels stays at 5.
    smaller.setPixelSize(std::clamp(own, 1, kMinPixels));
    return smaller;
}

}  // namespace kit
