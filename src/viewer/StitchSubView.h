#pragma once
// The overlay's second view: laid out with the overlay, never given a GL context, so it stays
// an empty widget.
// Thread rule: main thread.

#include <QWidget>

namespace viewer {

class StitchSubView : public QWidget {
    Q_OBJECT

public:
    explicit StitchSubView(QWidget* parent = nullptr) : QWidget(parent) {}
};

}  // namespace viewer
