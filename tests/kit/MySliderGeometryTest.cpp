// The slider's rules on plain numbers: quantisation, knob position, change test, layout, marks.

#include "kit/MySliderGeometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kit {
namespace {

using slider::layoutParts;

// Gives a bar from x = 6 to 194, 188 wide, and a knob 8 wide. The expected numbers in these tests
// build on that: a knob at value v of 0..10 has its left edge at 6 + v / 10 * 188 - 4.
MySliderParts parts200x40() {
    return layoutParts(QSizeF(200, 40), QSizeF(8, 16), QSizeF(8, 18), QSizeF(8, 18));
}

// Puts both trims at the ends of the range, so they cut nothing off until a test moves them. A
// step of 0 turns rounding off.
MySliderValues range(double minValue, double maxValue, double step) {
    MySliderValues v;
    v.minValue = minValue;
    v.maxValue = maxValue;
    v.scale = step;
    v.trimStart = minValue;
    v.trimEnd = maxValue;
    return v;
}

// The raw value is divided by the step, rounded and multiplied back: -0.3 / 0.5 = -0.6 goes to -1
// and gives -0.5, and 1.25 / 0.5 = 2.5 goes to 3 and gives 1.5. The result is held inside the
// range, so 7 with a maximum of 5 gives 5. With step 0 only the limits apply, and NaN becomes 0
// with or without a step.
TEST(MySliderGeometry, QuantisesHalvesAwayFromZeroInsideTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double raw;
        double step;
        double maxValue;
        double expected;
    } kCases[] = {
        {1.2, 0.5, 10, 1.0},    {1.3, 0.5, 10, 1.5},   {-1.3, 0.5, 10, -1.5}, {0, 0.5, 10, 0},
        {7, 0.5, 5, 5},         {-0.3, 0.5, 10, -0.5}, {-0.2, 0.5, 10, 0},    {1.25, 0.5, 10, 1.5},
        {-1.25, 0.5, 10, -1.5}, {nan, 0.5, 10, 0},     {3.7, 0, 10, 3.7},     {12, 0, 10, 10},
        {-20, 0, 10, -10},      {nan, 0, 10, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw << " step " << c.step);
        MySliderValues v = range(-10, c.maxValue, c.step);
        v.tempValue = c.raw;
        v.doubleValue = 99;  // never equal to the raw value here
        EXPECT_DOUBLE_EQ(slider::quantisedValue(v), c.expected);
    }
}

// Half a step is 0.25 here, and the limit itself already moves the knob. At 2.24 it stays on the
// stored 2.0, while at 2.25 the raw value is rounded, 4.5 steps to 5, and the knob goes to 2.5.
TEST(MySliderGeometry, KnobStaysOnTheLastValueUntilHalfAStepAway) {
    const struct {
        double raw;
        double stored;
        double knobX;  // bar 6..194 for 0..10
    } kCases[] = {
        {2.2, 2.0, 6 + 0.20 * 188 - 4},   // 0.2 away: stays
        {2.24, 2.0, 6 + 0.20 * 188 - 4},  // still under half a step
        {2.25, 2.0, 6 + 0.25 * 188 - 4},  // half a step: the rounded raw value
        {2.3, 3.0, 6 + 0.25 * 188 - 4},   // 0.7 away: rounded raw 2.5
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.raw);
        MySliderValues v = range(0, 10, 0.5);
        v.tempValue = c.raw;
        v.doubleValue = c.stored;
        // redrawPositions writes its result into the parts, so each case starts from a fresh
        // layout.
        MySliderParts p = parts200x40();
        slider::redrawPositions(v, p);
        EXPECT_NEAR(p.knobImage.x(), c.knobX, 1e-9);
    }
}

TEST(MySliderGeometry, NegativeKnobUsesTheSameRoundingAsTheAnswer) {
    MySliderValues v = range(-35, 35, 0.5);
    v.tempValue = -1.3;
    // Far from the raw value, so the knob cannot rest on the stored value and has to use the
    // rounded raw one.
    v.doubleValue = 5;
    const double answer = slider::quantisedValue(v);
    MySliderParts p = parts200x40();
    slider::redrawPositions(v, p);
    // Turns the knob's centre back into a value: subtract the bar's left end, divide by its width,
    // scale by the range of 70 and add the minimum of -35.
    const double knobValue = (p.knobImage.center().x() - 6) / 188 * 70 - 35;
    EXPECT_DOUBLE_EQ(answer, -1.5);
    EXPECT_NEAR(knobValue, -1.5, 1e-9);
}

// What counts is the rounded value before and after. From -0.3 to -0.2 it goes from -0.5 to 0 and
// is a change, whereas -0.2 to -0.1 is 0 both times. With step 0 a move of 0.01 is enough.
TEST(MySliderGeometry, ReportsAChangeWhenTheQuantisedValueChanges) {
    const struct {
        double from;
        double to;
        double step;
        bool change;
    } kCases[] = {
        {-0.3, -0.2, 0.5, true}, {-0.2, -0.1, 0.5, false}, {1.0, 1.2, 0.5, false},
        {1.2, 1.3, 0.5, true},   {-1.3, -1.2, 0.5, true},  {-1.4, -1.3, 0.5, false},
        {0.1, 0.11, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        MySliderValues v = range(-10, 10, c.step);
        v.tempValue = c.from;
        const double bw = 200;
        // Converts the wanted change to pixels: a range of 20 over 200 pixels makes 0.1 one pixel.
        const double dx = (c.to - c.from) / 20 * bw;
        EXPECT_EQ(slider::moveSliderPart(v, dx, kPartKnob, bw), c.change);
        // The raw value moves even when no change is reported, so small movements add up until
        // they cross a rounding limit.
        EXPECT_NEAR(v.tempValue, c.to, 1e-12);
    }
}

// With minimum equal to maximum, a position computed as a fraction of the range would divide by
// zero. The values are reset to 0, although 0 lies outside 3..3, and the knob is centred on the
// bar's left end.
TEST(MySliderGeometry, EmptyRangeZeroesTheValueAndPutsTheKnobAtTheLeftEnd) {
    MySliderValues v = range(3, 3, 0.5);
    v.tempValue = 3;
    v.doubleValue = 3;
    // Gives the tracking part a stretch of its own, so the finite checks below cover a real
    // computation.
    v.trackingStart = 1;
    v.trackingEnd = 2;
    MySliderParts p = parts200x40();
    slider::redrawPositions(v, p);
    EXPECT_EQ(v.tempValue, 0);
    EXPECT_EQ(v.doubleValue, 0);
    EXPECT_DOUBLE_EQ(p.knobImage.x(), 6 - 4);
    EXPECT_TRUE(std::isfinite(p.trackingImage.x()));
    EXPECT_TRUE(std::isfinite(p.trackingImage.width()));
    // Marks on an empty range sit at the left end, never at NaN.
    const QRectF mark = slider::bookmarkFrame(3, v, p.range, 40);
    const QRectF area = slider::trackAreaFrame(1, 5, v, p.range, 40);
    EXPECT_EQ(mark, QRectF(6 - 7, 13, 14, 14));
    EXPECT_EQ(area.x(), 6);
    EXPECT_EQ(area.width(), 0);
}

// On a bar of 100 pixels for 0..10, a dx of 150 is 15 units. The start would go from 4 to 19 and
// stops at the end trim, 6, and the end would go from 6 to -9 and stops at 4. Outward moves stop
// at 0 and 10.
TEST(MySliderGeometry, TrimsStopAtEachOtherAndStayInTheRange) {
    const struct {
        int part;
        double dx;
        double start;
        double end;
    } kCases[] = {
        {kPartTrimStart, 150, 6, 6},   // past the end: stops there
        {kPartTrimEnd, -150, 4, 4},    // past the start: stops there
        {kPartTrimStart, -500, 0, 6},  // below min
        {kPartTrimEnd, 500, 4, 10},    // above max
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " dx " << c.dx);
        MySliderValues v = range(0, 10, 0);
        v.hasTrim = true;
        v.trimStart = 4;
        v.trimEnd = 6;
        EXPECT_TRUE(slider::moveSliderPart(v, c.dx, c.part, 100));
        EXPECT_DOUBLE_EQ(v.trimStart, c.start);
        EXPECT_DOUBLE_EQ(v.trimEnd, c.end);
    }
}

TEST(MySliderGeometry, ZeroBarWidthMovesNothingAndNoPartStillReports) {
    MySliderValues v = range(0, 10, 0);
    v.tempValue = 5;
    // A bar without width gives no scale from pixels to values, so the move is refused and both
    // values stay as they were.
    EXPECT_FALSE(slider::moveSliderPart(v, 30, kPartKnob, 0));
    EXPECT_FALSE(slider::moveSliderPart(v, 30, kPartTrimStart, 0));
    EXPECT_EQ(v.tempValue, 5);
    EXPECT_EQ(v.trimStart, 0);
    // With no part pressed nothing moves, yet the answer is true. The slider widget's delegate is
    // therefore called on each drag step of such a press.
    EXPECT_TRUE(slider::moveSliderPart(v, 30, kPartNone, 188));
    EXPECT_EQ(v.tempValue, 5);
}

// The bar is centred vertically, (40 - 4) / 2 = 18, as is the knob, (40 - 16) / 2 = 12. The
// handles stand outside the bar, ending at 6 and starting at 194. Until tracking is placed, its
// image covers the middle third of the width.
TEST(MySliderGeometry, LaysOutA200By40Slider) {
    const MySliderParts p = parts200x40();
    EXPECT_EQ(p.range, QRectF(6, 18, 188, 4));
    EXPECT_EQ(p.rightImage, QRectF(6, 18, 188, 4));
    EXPECT_EQ(p.leftImage, QRectF(6, 18, 0, 4));
    EXPECT_EQ(p.startImage, QRectF(0, 2, 6, 16));
    EXPECT_EQ(p.endImage, QRectF(194, 2, 6, 16));
    EXPECT_NEAR(p.trackingImage.x(), 66.6667, 1e-4);
    EXPECT_NEAR(p.trackingImage.width(), 66.6667, 1e-4);
    EXPECT_EQ(p.trackingImage.y(), 12);
    EXPECT_EQ(p.knobImage, QRectF(2, 12, 8, 16));
    EXPECT_EQ(p.leftTrimImage, QRectF(-2, 20, 8, 18));
    EXPECT_EQ(p.rightTrimImage, QRectF(186, 20, 8, 18));
    // The last argument acts as a lower limit: 36 is enough with trim, but a limit of 40 wins over
    // it.
    EXPECT_EQ(slider::fittedHeight(p, true, 10), 36);
    EXPECT_EQ(slider::fittedHeight(p, false, 10), 16);
    EXPECT_EQ(slider::fittedHeight(p, true, 40), 40);
}

// 2.5 of 10 is 47 pixels, so the start trim lies at x = 53 and its handle ends there, while the
// end handle begins at 147. The played part runs from the start trim, not from the bar's left end,
// to the value 5 at x = 100.
TEST(MySliderGeometry, PlacesTheTrimPartsAndThePlayedPart) {
    MySliderValues v = range(0, 10, 0);
    v.hasTrim = true;
    v.trimStart = 2.5;
    v.trimEnd = 7.5;
    v.tempValue = 5;
    MySliderParts p = parts200x40();
    slider::redrawPositions(v, p);
    EXPECT_TRUE(p.handlesShown);
    EXPECT_DOUBLE_EQ(p.startImage.x(), 6 + 47 - 6);
    EXPECT_EQ(p.leftTrimImage, QRectF(6, 18, 47, 4));
    EXPECT_EQ(p.leftImage, QRectF(53, 18, 47, 4));
    EXPECT_DOUBLE_EQ(p.endImage.x(), 6 + 141);
    EXPECT_EQ(p.rightTrimImage, QRectF(147, 18, 47, 4));
    EXPECT_FALSE(p.trackingShown);
}

// Values are limited to the range before they are placed. A mark is 14 wide and centred on its
// point, so -5 gives 6 - 7 = -1 and 50 gives 194 - 7 = 187. The area from -5 to 5 shrinks to 0..5,
// which is 94 pixels.
TEST(MySliderGeometry, MarksBeyondTheRangeSitAtTheBarEnds) {
    const MySliderValues v = range(0, 10, 0);
    const QRectF bar(6, 18, 188, 4);
    EXPECT_EQ(slider::bookmarkFrame(-5, v, bar, 40), QRectF(-1, 13, 14, 14));
    EXPECT_EQ(slider::bookmarkFrame(50, v, bar, 40), QRectF(187, 13, 14, 14));
    EXPECT_EQ(slider::trackAreaFrame(-5, 5, v, bar, 40), QRectF(6, 12, 94, 15));
}

// The same points at x = 50 and 150 hit a handle with trim on and nothing with it off. At x = 30
// with trim on, y = 27 counts as the bar while 19 and 35 do not, so the hit area differs from the
// drawn bar at 18 to 22.
TEST(MySliderGeometry, HitTestFindsTheParts) {
    MySliderValues v = range(0, 10, 0);
    v.tempValue = 5;
    v.trimStart = 2.5;
    v.trimEnd = 7.5;
    const struct {
        QPointF point;
        bool hasTrim;
        MySliderPart expected;
    } kCases[] = {
        {QPointF(100, 20), true, kPartKnob},    {QPointF(50, 10), true, kPartTrimStart},
        {QPointF(150, 10), true, kPartTrimEnd}, {QPointF(50, 10), false, kPartNone},
        {QPointF(150, 10), false, kPartNone},   {QPointF(30, 21), false, kPartBar},
        {QPointF(30, 27), true, kPartBar},      {QPointF(30, 19), true, kPartNone},
        {QPointF(30, 35), true, kPartNone},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.point.x() << "," << c.point.y() << " trim " << c.hasTrim);
        // Works on a copy, because redrawPositions may change the values it is given.
        MySliderValues values = v;
        values.hasTrim = c.hasTrim;
        MySliderParts p = parts200x40();
        slider::redrawPositions(values, p);
        EXPECT_EQ(slider::hitTest(c.point, p, c.hasTrim), c.expected);
    }
}

}  // namespace
}  // namespace kit
