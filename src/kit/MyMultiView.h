#pragma once
// A custom view that announces every frame change with MSG_MyMultiSetFrame. Main thread only.

#include "kit/MyCustomView.h"

namespace kit {

class MyMultiView : public MyCustomView {
    Q_OBJECT

public:
    explicit MyMultiView(QWidget* parent) : MyCustomView(parent) {}
    void setFrame(const QRectF& frame) override;
};

}  // namespace kit
