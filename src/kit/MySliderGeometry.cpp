/*
 * Converts slider values to part frames and mouse distances back to values, without touching a
 * widget. layoutParts sets sizes and vertical places for a background size; redrawPositions then
 * moves those parts along the bar, so it needs parts that layoutParts has filled. hitTest reads
 * the resulting frames, and moveSliderPart changes the values by the distance dragged. State is
 * held only in the caller's MySliderValues and MySliderParts.
 */
#include "kit/MySliderGeometry.h"

#include <algorithm>
#include <cmath>

namespace kit::slider {

namespace {

double finiteOrZero(double x) {
    return std::isfinite(x) ? x : 0.0;
}

// The upper limit is tested last and wins if the limits are reversed: 5 between 10 and 0 gives 0.
// NaN fails both tests and comes back unchanged, so callers filter it first where it matters.
double clampTo(double x, double lo, double hi) {
    if (x < lo) {
        x = lo;
    }
    if (x > hi) {
        x = hi;
    }
    return x;
}

}  // namespace

// With step 10, 14 gives 10, 15 gives 20 and -15 gives -20. The sign of the step is ignored, and a
// zero or non-finite step means no rounding.
double roundToStep(double x, double step) {
    x = finiteOrZero(x);
    const double s = std::fabs(finiteOrZero(step));
    if (s == 0.0) {
        return x;
    }
    // Mirrored for negatives, so both sides round halves away from zero.
    const double magnitude = std::trunc((std::fabs(x) + s / 2) / s) * s;
    return x < 0 ? -magnitude : magnitude;
}

double fractionOf(double value, double minValue, double maxValue) {
    const double span = maxValue - minValue;
    // A zero or non-finite range, or a non-finite value, maps to the start of the bar instead of
    // reaching the division.
    if (!(span != 0.0) || !std::isfinite(span) || !std::isfinite(value)) {
        return 0.0;
    }
    const double p = (value - minValue) / span;
    return clampTo(p, 0.0, 1.0);
}

double quantisedValue(const MySliderValues& v) {
    const double t = finiteOrZero(v.tempValue);
    double value = t;
    if (v.scale != 0.0) {
        value = (t == v.doubleValue) ? v.doubleValue : roundToStep(t, v.scale);
    }
    // Clamps after rounding, because a step can overshoot the limit: with maximum 25 and step 10,
    // 25 rounds to 30 and comes back as 25.
    return clampTo(value, v.minValue, v.maxValue);
}

MySliderParts layoutParts(const QSizeF& bg, const QSizeF& knob, const QSizeF& startShade,
                          const QSizeF& endShade) {
    const double w = bg.width();
    const double h = bg.height();
    const double barY = (h - kBarHeightPt) / 2;
    MySliderParts p;
    p.leftTrimImage =
        QRectF(kBarInsetPt - startShade.width(), h / 2, startShade.width(), startShade.height());
    p.rightTrimImage =
        QRectF(w - kBarInsetPt - endShade.width(), h / 2, endShade.width(), endShade.height());
    p.leftImage = QRectF(kBarInsetPt, barY, 0, kBarHeightPt);
    p.rightImage = QRectF(kBarInsetPt, barY, w - 2 * kBarInsetPt, kBarHeightPt);
    p.startImage = QRectF(0, h / 2 - 18, 6, 16);
    p.endImage = QRectF(w - kBarInsetPt, h / 2 - 18, 6, 16);
    p.trackingImage = QRectF(w / 3, barY - 6, w / 3, 15);
    p.knobImage = QRectF(kBarInsetPt - knob.width() / 2, (h - knob.height()) / 2, knob.width(),
                         knob.height());
    // The played part starts with zero width inside the bar, so this is the whole bar.
    // redrawPositions measures from range and leaves it unchanged, so repeated redraws do not
    // drift.
    p.range = p.leftImage.united(p.rightImage);
    return p;
}

double fittedHeight(const MySliderParts& p, bool hasTrim, double currentHeight) {
    // Trim handles need room on both sides of the bar, hence twice the taller handle plus the bar.
    const double needed = hasTrim ? 2 * std::max(p.startImage.height(), p.endImage.height()) +
                                        std::max(p.leftImage.height(), p.rightImage.height())
                                  : p.knobImage.height();
    return std::max(needed, currentHeight);
}

void redrawPositions(MySliderValues& v, MySliderParts& p) {
    double minValue = v.minValue;
    double span = v.maxValue - v.minValue;
    double ts = clampTo(v.trimStart, v.minValue, v.maxValue);
    double te = clampTo(v.trimEnd, v.minValue, v.maxValue);
    p.handlesShown = v.hasTrim;
    if (!v.hasTrim) {
        // Without trim the whole value range counts as selected, and the stored trims are left as
        // they are.
        ts = v.minValue;
        te = v.maxValue;
    }
    p.trackingShown = v.trackingStart != v.trackingEnd;

    const double t = finiteOrZero(v.tempValue);
    double knobValue = t;
    // Keeps the knob on the last quantised value while the raw one is within half a step. This
    // matters for a value clamped off the step grid: with maximum 25 and step 10, a stored 25
    // stays at 25, where rounding again would give 30.
    if (v.scale != 0.0 && std::fabs(v.doubleValue - t) < std::fabs(v.scale / 2)) {
        knobValue = v.doubleValue;
    } else if (v.scale != 0.0) {
        knobValue = roundToStep(t, v.scale);
    }
    if (!(span != 0.0) || !std::isfinite(span)) {
        // An empty range is replaced by 0 to 1 with the knob at 0, so the divisions by span below
        // stay valid. The caller's values are reset as well.
        v.tempValue = 0.0;
        v.doubleValue = 0.0;
        minValue = 0.0;
        span = 1.0;
        ts = 0.0;
        te = 1.0;
        knobValue = 0.0;
    }
    const double bx = p.range.x();
    const double by = p.range.y();
    const double bw = p.range.width();
    const double bh = p.range.height();

    // The start handle ends where its value lies, and the end handle begins at its own. For a bar
    // at x 10, 200 wide, values 0 to 100, trimStart 25 and a handle 6 wide, the left edge is 50 +
    // 10 - 6 = 54.
    p.startImage.moveLeft((roundToStep(ts, v.scale) - minValue) / span * bw + bx -
                          p.startImage.width());
    p.leftTrimImage = QRectF(bx, by, p.startImage.x(), bh);
    if (finiteOrZero(v.tempValue) > ts) {
        // The played part runs from the trim start to the knob: on a bar 200 wide for 0 to 100,
        // trim start 20 and knob 60 give an offset of 40 and a width of 120 - 40 = 80.
        const double from = (ts - minValue) / span * bw;
        p.leftImage = QRectF(bx + from, by, (knobValue - minValue) / span * bw - from, bh);
    } else {
        p.leftImage.setWidth(0);
    }
    // Rounding can lift the trim end above the maximum, so its fraction is capped at 1 to keep the
    // handle at the bar's end.
    p.endImage.moveLeft(bx + std::min(1.0, (roundToStep(te, v.scale) - minValue) / span) * bw);
    p.rightTrimImage = QRectF(p.endImage.x(), by, bw - (p.endImage.x() - bx), bh);
    p.knobImage.moveLeft(bx + clampTo((knobValue - minValue) / span, 0.0, 1.0) * bw -
                         p.knobImage.width() / 2);
    const double a = clampTo((v.trackingStart - minValue) / span, 0.0, 1.0);
    const double b = clampTo((v.trackingEnd - minValue) / span, 0.0, 1.0);
    // setX keeps the right edge and so alters the width; the width must be set after it.
    p.trackingImage.setX(bx + a * bw);
    p.trackingImage.setWidth((b - a) * bw);
}

MySliderPart hitTest(const QPointF& point, const MySliderParts& p, bool hasTrim) {
    // The knob is tested first, so it wins where it overlaps a trim handle.
    if (p.knobImage.contains(point)) {
        return kPartKnob;
    }
    if (hasTrim && p.startImage.contains(point)) {
        return kPartTrimStart;
    }
    if (hasTrim && p.endImage.contains(point)) {
        return kPartTrimEnd;
    }
    const QRectF& r = p.range;
    if (QRectF(r.x(), r.y() + r.height() / 2, r.width(), 2 * r.height()).contains(point)) {
        return kPartBar;
    }
    return kPartNone;
}

bool moveSliderPart(MySliderValues& v, double dx, int part, double barWidth) {
    const bool movable = part >= kPartKnob && part <= kPartTrimEnd;
    if (!movable) {
        return true;
    }
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones.
    if (!(barWidth > 0.0) || !std::isfinite(dx)) {
        return false;
    }
    // A drag of 20 points on a bar 200 wide with values 0 to 100 is a change of 10.
    const double delta = dx / barWidth * (v.maxValue - v.minValue);
    switch (part) {
        case kPartKnob:
        case kPartBar: {
            const double before = finiteOrZero(v.tempValue);
            v.tempValue = clampTo(before + delta, v.minValue, v.maxValue);
            // The raw value moves on every call, so small drags add up, but with a step only a new
            // rounded value counts as a change. With step 10, 12 to 14 gives false and 14 to 16
            // gives true.
            return v.scale == 0.0 ||
                   roundToStep(before, v.scale) != roundToStep(v.tempValue, v.scale);
        }
        case kPartTrimStart:
            v.trimStart += delta;
            // The start stops at the end handle instead of pushing it along.
            if (v.trimStart > v.trimEnd) {
                v.trimStart = v.trimEnd;
            }
            v.trimStart = clampTo(v.trimStart, v.minValue, v.maxValue);
            return true;
        default:
            v.trimEnd += delta;
            // Mirrors the start case: the end stops at the start handle.
            if (v.trimStart > v.trimEnd) {
                v.trimEnd = v.trimStart;
            }
            v.trimEnd = clampTo(v.trimEnd, v.minValue, v.maxValue);
            return true;
    }
}

QRectF bookmarkFrame(double value, const MySliderValues& v, const QRectF& bar, double bgHeight) {
    // fractionOf limits the result to 0 to 1, so a value outside the range puts the mark's centre
    // on the nearer end of the bar.
    const double p = fractionOf(value, v.minValue, v.maxValue);
    return QRectF(bar.x() + p * bar.width() - kMarkSidePt / 2, bgHeight / 2 - kMarkSidePt / 2,
                  kMarkSidePt, kMarkSidePt);
}

QRectF trackAreaFrame(double start, double end, const MySliderValues& v, const QRectF& bar,
                      double bgHeight) {
    const double a = fractionOf(start, v.minValue, v.maxValue);
    const double b = fractionOf(end, v.minValue, v.maxValue);
    // The offset of 6 and the height of 15 repeat those of trackingImage in layoutParts, so both
    // highlights line up; change them together.
    return QRectF(bar.x() + a * bar.width(), (bgHeight - kBarHeightPt) / 2 - 6,
                  (b - a) * bar.width(), 15);
}

}  // namespace kit::slider
