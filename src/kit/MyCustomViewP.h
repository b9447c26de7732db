#pragma once
// A flat progress bar: fills the given fraction of its width in the program's blue. A fraction
// above 1 runs past the edge and is clipped. Main thread only.

#include "kit/MyCustomView.h"

namespace kit {

class MyCustomViewP : public MyCustomView {
    Q_OBJECT

public:
    explicit MyCustomViewP(QWidget* parent) : MyCustomView(parent) {}

    void setProgress(double fraction);
    double getProgress() const { return progress; }
    // The filled rectangle for the current fraction.
    QRectF filledRect() const;

    double progress = 0.0;

protected:
    void drawContents(QPainter& painter) override;
};

}  // namespace kit
