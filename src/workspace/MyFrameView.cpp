/*
 * Passes file, seek and gesture input to the grid first and tells the delegate the centre frame
 * afterwards, so the delegate hears the new position. A change of columns or rows runs in a fixed
 * order: the count, checkContents(), updateLayout(), then updateFrame() to fit the strip to the
 * grid. The grid's layoutChanged signal leads back to scrollToGrid(), which applies the offset the
 * grid computes.
 */
#include "workspace/MyFrameView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace workspace {

MyFrameView::MyFrameView(const QRect& frame, QWidget* parent)
    : QScrollArea(parent), grid_(new MyFrameGridView) {
    setGeometry(frame);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("background-color: black;"));
    setWidgetResizable(false);
    const double h = frame.height();
    grid_->setGeometry(QRect(QPoint(0, 0), frame.size()));
    grid_->setBorderWidth(1.0);
    grid_->setCellSize(QSizeF(h, h));
    // The scroll area takes ownership of the grid here, so no destructor has to delete it.
    setWidget(grid_);
    connect(grid_, &MyFrameGridView::layoutChanged, this, &MyFrameView::scrollToGrid);
    // A zero height would divide by zero; the column count then stays at the grid's initial 0. A
    // 950x100 strip gets 9 columns, the fraction being cut off.
    if (h > 0) {
        grid_->setNumberOfColumns(static_cast<uint64_t>(frame.width() / h));
    }
    grid_->setNumberOfRows(1);
    grid_->checkContents();
    grid_->updateLayout();
    updateFrame();
}

void MyFrameView::setDelegate(MyFrameViewDelegate* delegate) {
    delegate_.set(delegate);
    // The handler is stored in the grid, so it holds a weak pointer to the view and looks the
    // delegate up at each pick.
    QPointer<MyFrameView> self(this);
    grid_->setSelectCellHandler([self](int64_t frame) {
        if (self) {
            if (auto* d = self->delegate_.get()) {
                d->frameViewDidSelectedFrame(self, frame);
            }
        }
    });
}

void MyFrameView::setDisplayColumns(int64_t count) {
    const auto n = static_cast<uint64_t>(std::max<int64_t>(0, count));
    if (n == grid_->numberOfColumns()) {
        return;
    }
    grid_->setNumberOfColumns(n);
    grid_->checkContents();
    grid_->updateLayout();
    updateFrame();
    notificationCenterFrame();
}

void MyFrameView::setDisplayRows(int64_t count) {
    const auto n = static_cast<uint64_t>(std::max<int64_t>(0, count));
    if (n == grid_->numberOfRows()) {
        return;
    }
    grid_->setNumberOfRows(n);
    grid_->checkContents();
    grid_->updateLayout();
    updateFrame();
    notificationCenterFrame();
}

void MyFrameView::setFileBaseFrame(const std::string& path, int64_t frame) {
    grid_->setFileBaseFrame(path, frame);
    viewport()->update();
    notificationCenterFrame();
}

void MyFrameView::setSeek(int64_t frame) {
    grid_->setSeek(frame);
    viewport()->update();
    notificationCenterFrame();
}

void MyFrameView::dragBy(double pixels) {
    const double cw = grid_->cellSize().width();
    if (cw <= 0) {
        return;
    }
    // With cells 100 pixels wide, a drag of 50 pixels moves by 0.5 frame.
    grid_->setScrollDelta(static_cast<float>(pixels / cw));
    notificationCenterFrame();
}

void MyFrameView::wheelBy(int angleDelta) {
    grid_->setScrollDelta(static_cast<float>(angleDelta) / kWheelNotch);
    notificationCenterFrame();
}

void MyFrameView::scrollToGrid() {
    // The hidden scroll bars still hold the scroll position, which takes whole pixels: an offset
    // of 33.6 becomes 34.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(grid_->scrollOffset())));
    verticalScrollBar()->setValue(0);
}

void MyFrameView::updateFrame() {
    const QRect old = geometry();
    resize(grid_->width(), old.height());
    // Aligns the bottom edges: a grid 60 high in a strip 100 high is moved to y = 40.
    grid_->move(0, old.height() - grid_->height());
    scrollToGrid();
}

void MyFrameView::notificationCenterFrame() {
    if (auto* d = delegate_.get()) {
        d->frameViewDidScrollFrame(this, getCenterFrame());
    }
}

bool MyFrameView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() == Qt::NoButton) {
            dragging_ = false;
        } else if (!dragging_) {
            // The first move with a button down just records the position, so a drag starts
            // without a jump.
            dragging_ = true;
            lastDrag_ = move->globalPosition();
        } else {
            const double dx = move->globalPosition().x() - lastDrag_.x();
            lastDrag_ = move->globalPosition();
            dragBy(dx);
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        dragging_ = false;
    }
    return QScrollArea::viewportEvent(event);
}

void MyFrameView::wheelEvent(QWheelEvent* event) {
    wheelBy(event->angleDelta().y());
    event->accept();
}

}  // namespace workspace
