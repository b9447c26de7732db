/*
 * Fills the splitter and its dividers with one near-black colour and lets the divider collapse to
 * width 0. Construction runs through setHiddenDivider, which must store the flag before it sets
 * the handle width, because dividerThickness reads that flag. QSplitter calls createHandle itself
 * when it needs a divider, so the dark handles need no further wiring.
 */
#include "kit/MySplitView.h"

#include <QPainter>

namespace kit {
namespace {

const QColor kNearBlack(10, 10, 10);

// The divider is painted in the view's own near-black, over the style's drawing.
class DarkHandle : public QSplitterHandle {
public:
    DarkHandle(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kNearBlack);
    }
};

}  // namespace

MySplitView::MySplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    awakeFromNib();
}

void MySplitView::awakeFromNib() {
    setHiddenDivider(false);
}

void MySplitView::setHiddenDivider(bool hidden) {
    hiddenDivider = hidden;
    setHandleWidth(dividerThickness());
}

void MySplitView::paintEvent(QPaintEvent* event) {
    QSplitter::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), kNearBlack);
}

QSplitterHandle* MySplitView::createHandle() {
    return new DarkHandle(orientation(), this);
}

}  // namespace kit
