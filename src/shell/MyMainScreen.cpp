#include "shell/MyMainScreen.h"

namespace shell {

MyMainScreen::MyMainScreen(QWidget* parent) : QWidget(parent) {
    setObjectName("MyMainScreen");
}

void MyMainScreen::setViewItemViewOwner(const QString& strID, kit::ShellPane* page,
                                        QObject* owner) {
    _viewArray.push_back(MyViewItem::initWithItemViewOwner(strID, page, owner, this));
}

bool MyMainScreen::setViewFocus(const QString& strID) {
    if (_currentView) {
        // Out of the area; its entry holds it (hidden) until it comes forward again.
        for (MyViewItem* item : _viewArray) {
            if (item->pageView() == _currentView) {
                _currentView->setParent(item);
                break;
            }
        }
        _currentView = nullptr;
    }
    bool matched = false;
    for (MyViewItem* item : _viewArray) {
        if (item->strID() != strID || item->pageView() == nullptr) {
            continue;
        }
        QWidget* view = item->pageView();
        _currentView = view;
        // On top of the area, at the frame the view already has.
        view->setParent(this);
        view->show();
        matched = true;
    }
    return matched;
}

}  // namespace shell
