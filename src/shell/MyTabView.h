#pragma once
// The strip under the title bar: holds the tab controller at its top edge, forwards the refusal
// of tab changes, and reports a press that no tab takes as "MSG_MouseDownTitleBar" with the
// pointer's global position and its delegate (the application delegate) as the object, so the
// shell moves no window for it. Main thread only.

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "shell/MyTabController.h"

namespace shell {

class MyTabView : public QWidget {
    Q_OBJECT

public:
    // The frame is the bar's in its parent, top-left coordinates.
    MyTabView(const QRectF& frame, QWidget* parent);

    void setFrame(const QRectF& frame);
    void disableTabChange(bool disable);
    void showSelectedTab(int index) { tabController_->showSelected(index); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    QObject* delegate() const { return delegate_; }

    MyTabController* tabController() const { return tabController_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<MyTabController> tabController_;
    QPointer<QObject> delegate_;
};

}  // namespace shell
