/*
 * Checks a slider that stands on whole steps but is also read and set as a fractional unit value.
 * The first test takes three kinds of slider through each step of their range, out as a unit value
 * and back in. The second feeds in numbers outside the range, including infinity and NaN, and
 * checks where the slider stops.
 */
#include "output/PictureValueSlider.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace output {
namespace {

TEST(PictureValueSlider, EveryStoredValueComesBackAsStored) {
    QWidget parent;
    const struct {
        const char* name;
        PictureValueSlider* slider;
        int first;
        int last;
        int stepsPerUnit;
    } kCases[] = {
        {"hundredths", PictureValueSlider::hundredths(&parent), 0, 100, 100},
        {"gain thousandths", PictureValueSlider::gainThousandths(&parent), 500, 1500, 1000},
        {"sharpness levels", PictureValueSlider::levels(&parent, 8), 0, 8, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.slider->minimum(), c.first);
        EXPECT_EQ(c.slider->maximum(), c.last);
        for (int stored = c.first; stored <= c.last; ++stored) {
            c.slider->setStoredValue(stored);
            ASSERT_EQ(c.slider->storedValue(), stored);
            // What the preview shows, put back through the preview's value, is the same step.
            const double shown = c.slider->unitValue();
            EXPECT_DOUBLE_EQ(shown, static_cast<double>(stored) / c.stepsPerUnit);
            // Narrowing to float drops digits, so the way back must round: 0.29 as a float times
            // 100 may lie just under 29 and must not become 28.
            c.slider->setUnitValue(static_cast<float>(shown));
            ASSERT_EQ(c.slider->storedValue(), stored) << "through the preview value " << shown;
        }
    }
}

TEST(PictureValueSlider, ValuesOutsideTheRangeAreClampedToIt) {
    QWidget parent;
    auto* slider = PictureValueSlider::hundredths(&parent);
    const struct {
        double unitValue;
        int expect;
    } kCases[] = {
        {0.456, 46},       {0.5, 50},    {-0.2, 0},
        {1.7, 100},        {1e300, 100}, {-std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
    };
    // 0.456 is 45.6 hundredths and rounds up to 46; NaN is expected at the lower end.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.unitValue);
        slider->setUnitValue(c.unitValue);
        EXPECT_EQ(slider->storedValue(), c.expect);
    }
    // This exceeds a 32-bit int and would wrap to a negative number, ending at 0 instead of 100,
    // if it were narrowed before the clamp.
    slider->setStoredValue(4000000000LL);
    EXPECT_EQ(slider->storedValue(), 100);
    slider->setStoredValue(-1);
    EXPECT_EQ(slider->storedValue(), 0);

    auto* gain = PictureValueSlider::gainThousandths(&parent);
    gain->setUnitValue(1.234);
    EXPECT_EQ(gain->storedValue(), 1234);
    gain->setUnitValue(0.2);
    EXPECT_EQ(gain->storedValue(), 500);
}

}  // namespace
}  // namespace output
