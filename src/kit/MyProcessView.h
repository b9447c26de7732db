#pragma once
// The busy spinner: an image strip of 8 view-sized frames shown one after another every 0.125 s
// while running. The timer and every frame step run on the main thread (each step goes through
// MainQueue, which the application binds to Qt).

#include <QTimer>

#include "kit/MyCustomView.h"

namespace kit {

class MyProcessView : public MyCustomView {
    Q_OBJECT

public:
    static constexpr int kFrames = 8;
    static constexpr int kIntervalMs = 125;

    explicit MyProcessView(QWidget* parent);
    void awakeFromNib() override;

    // true (re)starts the animation and shows the view; false hides it and stops.
    void setProcess(bool run);
    void reloadView();
    bool isRunning() const { return timer_ != nullptr; }

    int count = 0;

protected:
    void drawContents(QPainter& painter) override;

private:
    QTimer* timer_ = nullptr;  // child of the view while running
};

}  // namespace kit
