#include "shell/MyTitleBar.h"

#include "kit/MyLayout.h"
#include "kit/ScreenGeometry.h"

namespace shell {

MyTitleBar::MyTitleBar(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setObjectName("MyTitleBar");
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    barTitle_ = MyTitleView::create(frame, this);
    barTitle_->delegate = this;
}

void MyTitleBar::setFrame(const QRectF& frame) {
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    // The title view keeps its height at the bar's top edge (y upward inside the bar).
    const QRect current = barTitle_->geometry();
    const QRectF yUp(current.x(), frame.height() - current.height(), frame.width(),
                     current.height());
    barTitle_->setGeometry(kit::qtRectFromYUp(yUp, QRect(QPoint(0, 0), size())));
    barTitle_->changeLayout();
}

}  // namespace shell
