/*
 * Ties a page's view to a registry entry and switches that view's visibility. Registration makes
 * the view a child of the hidden entry; setFocus later shows or hides it through a guarded
 * pointer, wherever it is parented by then. A null page gives an entry that only records its
 * state.
 */
#include "shell/MyViewItem.h"

#include "kit/MyLayout.h"
#include "platform/Log.h"

namespace shell {

MyViewItem* MyViewItem::initWithItemViewOwner(const QString& strID, kit::ShellPane* page,
                                              QObject* owner, QWidget* parent) {
    auto* item = new MyViewItem(parent);
    item->strID_ = strID;
    item->page_ = page;
    if (page != nullptr) {
        item->pageView_ = page->view();
        if (item->pageView_) {
            item->pageView_->setParent(item);
            // setParent hides a widget, so show() clears that; the view still stays invisible
            // while its parent entry is hidden.
            item->pageView_->show();
        }
    }
    item->delegate_ = owner;
    return item;
}

MyViewItem::MyViewItem(QWidget* parent) : QWidget(parent) {
    // A record, never shown itself.
    hide();
    // No page view is attached yet, so this only sets the record to false.
    setFocus(false);
}

void MyViewItem::setFocus(bool focus) {
    focus_ = focus;
    if (focus) {
        QWidget::setFocus();
    }
    if (pageView_) {
        pageView_->setVisible(focus);
    }
    update();
}

void MyViewItem::setFrame(const QRectF& frame) {
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    platform::Log::format("ItemFrame:%s,(%g, %g, %g, %g)", strID_.toStdString().c_str(), frame.x(),
                          frame.y(), frame.width(), frame.height());
}

}  // namespace shell
