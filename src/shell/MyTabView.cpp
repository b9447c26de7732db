#include "shell/MyTabView.h"

#include <QMouseEvent>

#include "kit/MyLayout.h"
#include "kit/ScreenGeometry.h"
#include "kit/ShellNotifications.h"
#include "platform/NotificationCenter.h"

namespace shell {

MyTabView::MyTabView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setObjectName("MyTabView");
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    tabController_ = MyTabController::create(frame, this);
}

void MyTabView::setFrame(const QRectF& frame) {
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    // The controller keeps its height at the bar's top edge (y upward inside the bar).
    const QRect current = tabController_->geometry();
    const QRectF yUp(current.x(), frame.height() - current.height(), frame.width(),
                     current.height());
    tabController_->setGeometry(kit::qtRectFromYUp(yUp, QRect(QPoint(0, 0), size())));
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
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MouseDownTitleBar, delegate_.data(),
                                                       kit::posInfo());
}

}  // namespace shell
