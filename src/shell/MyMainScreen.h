#pragma once
// The content area of the main window: a registry of the mode pages by identifier, showing one
// page (the last registered of its identifier) at a time. It does not size the pages; the shell
// keeps them at origin 0, 0 and at the area's size. Identifiers are not checked for uniqueness.
// Main thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

#include "kit/AppDelegateSeam.h"
#include "shell/MyViewItem.h"

namespace shell {

class MyMainScreen : public QWidget {
    Q_OBJECT

public:
    explicit MyMainScreen(QWidget* parent);

    // Appends an entry; this is the page's first access to its view.
    void setViewItemViewOwner(const QString& strID, kit::ShellPane* page, QObject* owner);
    // Brings the pages of that identifier forward; false (and no page shown) when none matches.
    bool setViewFocus(const QString& strID);

    QWidget* currentView() const { return _currentView; }
    const std::vector<MyViewItem*>& viewItems() const { return _viewArray; }

private:
    std::vector<MyViewItem*> _viewArray;  // children of this area
    QPointer<QWidget> _currentView;
};

}  // namespace shell
