#pragma once
// One entry of the content area's page registry: the page's identifier, the page, and the owner
// that registered it. The entry is a hidden widget that holds the page's view while the page is
// not in front, so every page view always has a parent. Main thread only.

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "kit/AppDelegateSeam.h"

namespace shell {

class MyViewItem : public QWidget {
    Q_OBJECT

public:
    // An entry for the page; asking for the page's view here is its first access, which loads
    // the view (and the page reports its readiness).
    static MyViewItem* initWithItemViewOwner(const QString& strID, kit::ShellPane* page,
                                             QObject* owner, QWidget* parent);
    explicit MyViewItem(QWidget* parent);

    using QWidget::setFocus;
    // Shows the page's view for true and hides it for false.
    void setFocus(bool focus);
    bool isFocus() const { return focus_; }
    void setFlip(bool flip) { bFlip_ = flip; }
    bool isFlipped() const { return !bFlip_; }
    QRectF bgRect() const { return bgRect_; }
    void setBgRect(const QRectF& rect) { bgRect_ = rect; }
    void setFrame(const QRectF& frame);

    const QString& strID() const { return strID_; }
    kit::ShellPane* view() const { return page_; }
    // The page's root view, as loaded at registration; null once it is gone.
    QWidget* pageView() const { return pageView_; }
    QObject* delegate() const { return delegate_; }

private:
    QString strID_;
    kit::ShellPane* page_ = nullptr;  // the owner's; lives as long as its view
    QPointer<QWidget> pageView_;
    QPointer<QObject> delegate_;
    bool focus_ = false;
    bool bFlip_ = false;
    QRectF bgRect_;
};

}  // namespace shell
