#pragma once
// The split view of the stitching page: near-black, with a 5-point divider that can be hidden
// (thickness 0). Main thread only.

#include <QSplitter>

namespace kit {

class MySplitView : public QSplitter {
    Q_OBJECT

public:
    static constexpr int kDividerThickness = 5;

    MySplitView(Qt::Orientation orientation, QWidget* parent);
    void awakeFromNib();

    void setHiddenDivider(bool hidden);
    int dividerThickness() const { return hiddenDivider ? 0 : kDividerThickness; }

    bool hiddenDivider = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSplitterHandle* createHandle() override;
};

}  // namespace kit
