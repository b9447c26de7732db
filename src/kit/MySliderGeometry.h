#pragma once
// The seek and trim slider's rules on plain numbers: the layout of its parts, the positions at a
// redraw, the quantisation of the value, the hit test and the moving of a part by a drag.
// Frames are in the slider's own coordinates (origin top left, y downward). Pure functions.
//
// One rounding serves the answer, the positions and the change test: to the nearest step, halves
// away from zero. A value that is not finite counts as 0, an empty range gives fraction 0 and a
// bar of width 0 moves nothing.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kit {

// Part numbers of the hit test and of moveSliderPart.
enum MySliderPart {
    kPartKnob = 0,
    kPartBar = 1,
    kPartTrimStart = 2,
    kPartTrimEnd = 3,
    kPartNone = 4
};

struct MySliderValues {
    double minValue = 0.0;
    double maxValue = 1.0;
    double scale = 0.0;        // quantisation step; 0 means none
    double tempValue = 0.0;    // the raw value
    double doubleValue = 0.0;  // the quantised value last answered
    double trimStart = 0.0;
    double trimEnd = 1.0;
    bool hasTrim = false;
    double trackingStart = 0.0;
    double trackingEnd = 0.0;
};

struct MySliderParts {
    QRectF trackingImage;   // tracking highlight
    QRectF rightImage;      // the whole bar
    QRectF leftImage;       // the played part
    QRectF leftTrimImage;   // shade before the trim start
    QRectF rightTrimImage;  // shade after the trim end
    QRectF startImage;      // trim start handle
    QRectF endImage;        // trim end handle
    QRectF knobImage;
    QRectF range;  // the bar rectangle
    bool handlesShown = false;
    bool trackingShown = false;
};

namespace slider {

inline constexpr double kBarInsetPt = 6.0;
inline constexpr double kBarHeightPt = 4.0;
inline constexpr double kMarkSidePt = 14.0;

// x rounded to the step (halves away from zero); x itself for step 0; 0 for a non-finite x.
double roundToStep(double x, double step);
// (value - min) / (max - min) limited to 0..1; 0 for an empty range or a non-finite value.
double fractionOf(double value, double minValue, double maxValue);

// The value answered for the raw value; also what the slider stores as its quantised value.
double quantisedValue(const MySliderValues& values);

// The frames of the parts for a slider of `bgSize`, given the sizes of the knob and the shades.
MySliderParts layoutParts(const QSizeF& bgSize, const QSizeF& knobSize,
                          const QSizeF& startShadeSize, const QSizeF& endShadeSize);
// The height the slider needs; it only grows.
double fittedHeight(const MySliderParts& parts, bool hasTrim, double currentHeight);

// Moves the parts for a redraw; an empty range also resets the raw and the quantised value.
void redrawPositions(MySliderValues& values, MySliderParts& parts);

// The part under a point.
MySliderPart hitTest(const QPointF& point, const MySliderParts& parts, bool hasTrim);

// Moves a part by dx points; answers whether the delegate is to be told.
bool moveSliderPart(MySliderValues& values, double dx, int part, double barWidth);

// Frames of a bookmark and of a tracking-area mark on a slider of height `bgHeight`.
QRectF bookmarkFrame(double value, const MySliderValues& values, const QRectF& bar,
                     double bgHeight);
QRectF trackAreaFrame(double start, double end, const MySliderValues& values, const QRectF& bar,
                      double bgHeight);

}  // namespace slider
}  // namespace kit
