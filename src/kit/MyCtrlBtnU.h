#pragma once
// A text link: no skin; the title in its colour, or red and underlined while the mouse is over
// the title's own rectangle (centred in the button), which is renewed at every redraw.
// Main thread only.

#include "kit/MyCtrlBtn.h"

namespace kit {

class MyCtrlBtnU : public MyCtrlBtn {
    Q_OBJECT

public:
    explicit MyCtrlBtnU(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kit
