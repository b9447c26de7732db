#pragma once
// The base of every mode page: a widget with the page's design size, which each page sets when its
// view has loaded and compares its bounds against in its own relayout routine. No relayout
// happens from Qt's layout pass. Main thread only.

#include <QSizeF>
#include <QString>
#include <QWidget>

namespace kit {

class MyViewController : public QWidget {
    Q_OBJECT

public:
    // A page named after its interface file; pages with their own creators provide them.
    static MyViewController* create(const QString& name, QWidget* parent);
    explicit MyViewController(QWidget* parent) : QWidget(parent) {}

    QSizeF getMinSize() const { return minSize; }
    void setMinSize(const QSizeF& size) { minSize = size; }
    // The index of the drop target that is the given view; -1 for none.
    virtual int getViewID(const QWidget* view) const;
    virtual void viewDidLayout() {}

    QSizeF minSize;
};

}  // namespace kit
