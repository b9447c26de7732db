/*
 * Fits the strip and its tab controller to the frame it is given, and turns a left press that
 * reaches the strip itself into a notification. The controller is made in the constructor as a
 * child, and the other methods use it without a null check.
 */
#include "shell/MyTabView.h"

#include <QMouseEvent>

#include "kit/MyLayout.h"
#include "kit/ShellNotifications.h"
#include "platform/NotificationCenter.h"
#include "shell/BarGeometry.h"

namespace shell {

MyTabView::MyTabView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setObjectName("MyTabView");
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    tabController_ = MyTabController::create(frame, this);
}

void MyTabView::setFrame(const QRectF& frame) {
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    const QRect current = tabController_->geometry();
    // The controller's present x and height go in with the new size; changeLayout comes afterwards
    // so that it sees the new geometry.
    tabController_->setGeometry(contentAtTopEdge(current.x(), current.height(), frame.size()));
    tabController_->changeLayout();
}

void MyTabView::disableTabChange(bool disable) {
    tabController_->disableTabChange(disable);
}

void MyTabView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The object is null until setDelegate is called, and again once the delegate is destroyed.
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MouseDownTitleBar, delegate_.data(),
                                                       kit::posInfo());
}

}  // namespace shell
