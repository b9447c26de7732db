/*
 * Converts between stored whole numbers, previewed fractions and slider positions. Both setters
 * end in one clamp: a fraction is scaled and rounded to a step, then goes in as a stored number.
 */
#include "output/PictureValueSlider.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace output {

PictureValueSlider::PictureValueSlider(QWidget* parent, int minimum, int maximum, int stepsPerUnit)
    : kit::MyCustomSliderCell(parent), stepsPerUnit_(std::max(stepsPerUnit, 1)) {
    setRange(minimum, maximum);
    setSingleStep(1);
    // A page is a tenth of the range: 10 for 0 to 100, 100 for 500 to 1500.
    setPageStep(std::max(1, (maximum - minimum) / 10));
    setTracking(true);
}

PictureValueSlider* PictureValueSlider::hundredths(QWidget* parent) {
    return new PictureValueSlider(parent, 0, 100, 100);
}

PictureValueSlider* PictureValueSlider::gainThousandths(QWidget* parent) {
    return new PictureValueSlider(parent, 500, 1500, 1000);
}

PictureValueSlider* PictureValueSlider::levels(QWidget* parent, int maximum) {
    auto* slider = new PictureValueSlider(parent, 0, maximum, 1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(1);
    return slider;
}

void PictureValueSlider::setStoredValue(int64_t stored) {
    // Clamped while still 64 bits wide, so the narrowing to int cannot wrap.
    setValue(static_cast<int>(std::clamp<int64_t>(stored, minimum(), maximum())));
}

int64_t PictureValueSlider::stepsForUnitValue(double unitValue, int stepsPerUnit) {
    const double steps = unitValue * stepsPerUnit;
    // Neither the clamp nor llround handles NaN; the smallest int64 makes setStoredValue land on
    // the minimum.
    if (std::isnan(steps)) {
        return std::numeric_limits<int64_t>::min();
    }
    // Far outside any slider's range; clamping afterwards makes the exact bound irrelevant.
    constexpr double kLimit = 1e15;
    return static_cast<int64_t>(std::llround(std::clamp(steps, -kLimit, kLimit)));
}

void PictureValueSlider::setUnitValue(double unitValue) {
    setStoredValue(stepsForUnitValue(unitValue, stepsPerUnit_));
}

}  // namespace output
