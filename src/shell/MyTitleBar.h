#pragma once
// The main window's top strip in place of a system title bar: it owns the title view, keeps it
// at its top edge at its own width, and is the object of every notification the title view
// posts, so receivers recognise the title bar by it. Main thread only.

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "shell/MyTitleView.h"

namespace shell {

class MyTitleBar : public QWidget {
    Q_OBJECT

public:
    // The frame is the bar's in its parent, top-left coordinates.
    MyTitleBar(const QRectF& frame, QWidget* parent);

    void setFrame(const QRectF& frame);
    MyTitleView* barTitle() const { return barTitle_; }

private:
    QPointer<MyTitleView> barTitle_;
};

}  // namespace shell
