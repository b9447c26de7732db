#pragma once
// The effect dialogs' slider for a value the program stores as a whole number: picture values in
// hundredths (stored 0 to 100, previewed 0.0 to 1.0), white-balance gains in thousandths (0.5 to
// 1.5) and sharpness in whole levels. The slider moves in whole steps and its position is the
// stored number itself, so storing what it shows and opening it again gives the same number.
// Main thread only.

#include <cstdint>

#include "kit/MyCustomSliderCell.h"

namespace output {

class PictureValueSlider : public kit::MyCustomSliderCell {
    Q_OBJECT

public:
    // Steps from `minimum` to `maximum`; `stepsPerUnit` steps make 1.0 of the previewed value.
    PictureValueSlider(QWidget* parent, int minimum, int maximum, int stepsPerUnit);

    static PictureValueSlider* hundredths(QWidget* parent);
    static PictureValueSlider* gainThousandths(QWidget* parent);
    static PictureValueSlider* levels(QWidget* parent, int maximum);

    // The stored whole number, clamped into the range.
    void setStoredValue(int64_t stored);
    int storedValue() const { return value(); }
    // A previewed value, put on the nearest step and clamped; not a number gives the minimum.
    void setUnitValue(double unitValue);
    double unitValue() const { return static_cast<double>(value()) / stepsPerUnit_; }

    // The step nearest to a previewed value, without the range.
    static int64_t stepsForUnitValue(double unitValue, int stepsPerUnit);

private:
    const int stepsPerUnit_;
};

}  // namespace output
