#pragma once
// Told by a MySlider when a drag or a click on the bar changed it: 1 when a trim handle moved,
// 0 when the value moved. The delegate reads the value or the trims itself. Main thread only.

namespace kit {

class MySlider;

class MySliderDelegate {
public:
    virtual ~MySliderDelegate() = default;
    virtual void mySliderDidChangeValue(MySlider* slider, int trimMoved) {
        (void)slider;
        (void)trimMoved;
    }
};

}  // namespace kit
