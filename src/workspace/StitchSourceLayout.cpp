/*
 * Stacks two square thumbnails, each with its name, above a centred button, sizing the squares by
 * whichever of width and height is tighter.
 */
#include "workspace/StitchSourceLayout.h"

namespace workspace {

namespace {

constexpr double kMarginPt = 20.0;
constexpr double kTextsAndButtonPt = 132.0;  // title, two names, the button and the gaps
constexpr double kButtonWidthPt = 162.0;
constexpr double kButtonHeightPt = 36.0;

}  // namespace

std::optional<StitchSourceFrames> stitchSourceFrames(const QSizeF& pane, const QSizeF& minSize) {
    const double w = pane.width();
    const double h = pane.height();
    if (w < minSize.width() || h < minSize.height()) {
        return std::nullopt;
    }
    double s = w - 2 * kMarginPt;
    // A 180 x 332 pane starts from s = 140, would need 412 and so falls back to (332 - 132) / 2 =
    // 100; y0 is then 20.
    if (h < 2 * s + kTextsAndButtonPt) {
        s = (h - kTextsAndButtonPt) / 2;
    }
    const double y0 = (h - (2 * s + kTextsAndButtonPt)) / 2 + kMarginPt;
    StitchSourceFrames f;
    f.title = QRectF(0, 0, w, 20);
    f.src1 = QRectF(kMarginPt, y0, s, s);
    f.text1 = QRectF(kMarginPt, y0 + s + 8, s, 20);
    f.src2 = QRectF(kMarginPt, y0 + s + 36, s, s);
    f.text2 = QRectF(kMarginPt, y0 + 2 * s + 44, s, 20);
    f.audio = QRectF(w / 2 - kButtonWidthPt / 2, y0 + 2 * s + 72, kButtonWidthPt, kButtonHeightPt);
    return f;
}

// The width where both limits on s meet: a height of 412 gives 140 + 40 = 180, and a wider pane
// would not enlarge the squares.
double stitchSourceMaxSplit(double height) {
    return (height - kTextsAndButtonPt) / 2 + 2 * kMarginPt;
}

}  // namespace workspace
