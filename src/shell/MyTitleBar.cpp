/*
 * Hosts the title view: a new frame goes to the bar first, then to the title view, whose controls
 * are laid out again last.
 */
#include "shell/MyTitleBar.h"

#include "kit/MyLayout.h"
#include "shell/BarGeometry.h"

namespace shell {

MyTitleBar::MyTitleBar(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setObjectName("MyTitleBar");
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    barTitle_ = MyTitleView::create(frame, this);
    // Until this line the title view's notifications would carry a null object, so it comes before
    // the user can click anything.
    barTitle_->delegate = this;
}

void MyTitleBar::setFrame(const QRectF& frame) {
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    const QRect current = barTitle_->geometry();
    barTitle_->setGeometry(contentAtTopEdge(current.x(), current.height(), frame.size()));
    barTitle_->changeLayout();
}

}  // namespace shell
