#pragma once
// A dialog window like MyCustomPanel that keeps the window style it is given (a title bar, say).
// Main thread only.

#include "kit/MyCustomPanel.h"

namespace kit {

class MyCustomPanelWithTitle : public MyCustomPanel {
    Q_OBJECT

public:
    MyCustomPanelWithTitle(QWidget* owner, Qt::WindowFlags style)
        : MyCustomPanel(owner, style, true) {}
};

}  // namespace kit
