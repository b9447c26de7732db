/*
 * Lays out thumbnail cells in rows, filters them by file type and aspect, and keeps track of what
 * is selected. The filter picks extractCells_ out of cells_, and indexes, layout, arrow keys and
 * the drag band all work on that shown list. Selection has two parts: selectedCell_ is the current
 * file, selectedCells_ the marked set, and some methods change only one of them. Opening a file
 * makes it current first and then calls the select handler. Layout follows a filter change as a
 * separate step, and sets the height from which the surrounding scroll area gets its range.
 */
#include "browser/MyImageGrid.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "browser/MyImageGridNotifications.h"
#include "kit/MaskController.h"
#include "kit/ShellNotifications.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

namespace {

// Width at the right edge kept free of cells.
constexpr double kRightMargin = 15;
constexpr int kBandReleaseMs = 500;

}  // namespace

MyImageGrid::MyImageGrid(QWidget* parent)
    : QWidget(parent), worker_(std::make_unique<platform::DispatchQueue>("MyImageGrid.listing")) {
    timer_.setSingleShot(true);
    timer_.setInterval(kBandReleaseMs);
    // Each drag movement restarts this single-shot timer, so the mouse-up notice goes out 500 ms
    // after the last one even when a cell keeps the release to itself.
    connect(&timer_, &QTimer::timeout, this, [this] {
        platform::NotificationCenter::defaultCenter().post(MSG_MyMultiMouseUp, this);
    });
    for (std::string_view name : {kit::MSG_MyWiFiConnected, kit::MSG_MyWiFiDisConnected}) {
        // Connecting and disconnecting both change the count, so a value noted before either no
        // longer matches afterwards.
        cameraTokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const platform::Notification&) { cameraEpoch_.fetch_add(1); }));
    }
}

MyImageGrid::~MyImageGrid() {
    generation_.fetch_add(1);  // the worker's remaining entries turn into no-ops
    worker_.reset();
}

MyImageGridDelegate* MyImageGrid::delegate() const {
    return delegateGuarded_ && !delegateObject_ ? nullptr : delegate_;
}

void MyImageGrid::setDelegate(MyImageGridDelegate* delegate) {
    delegate_ = delegate;
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    delegateGuarded_ = delegateObject_ != nullptr;
}

// Fills rows from the left and shares the spare width equally between the gaps. With a width of
// 600, cells of 140 by 87, borders of 10 and ten files, 585 / 140 gives 4 columns, the gaps are 25
// / 5 = 5, and 3 rows make a height of 301. The cell at index 5 then lies at x 150, y 107.
void MyImageGrid::updateLayout() {
    // Cleared first, so a layout still queued by setNeedsLayout finds nothing left to do.
    layoutPending_ = false;
    const double w = width();
    const double cw = cellSize_.width();
    const double ch = cellSize_.height();
    numberOfColumns_ = cw > 0 ? static_cast<uint64_t>(std::max(0.0, (w - kRightMargin) / cw)) : 0;
    // At least one column, as the row count divides by it. An empty grid likewise keeps the height
    // of one row.
    numberOfColumns_ = std::max<uint64_t>(numberOfColumns_, 1);
    const uint64_t shown = extractCells_.size();
    numberOfRows_ = std::max<uint64_t>((shown + numberOfColumns_ - 1) / numberOfColumns_, 1);
    const double rows = static_cast<double>(numberOfRows_);
    resize(width(), static_cast<int>(std::lround(rows * ch + (rows + 1) * borderWidth_)));
    const double columns = static_cast<double>(numberOfColumns_);
    const double gap = (w - kRightMargin - columns * cw) / (columns + 1);
    for (uint64_t i = 0; i < shown; ++i) {
        const double n = static_cast<double>(i % numberOfColumns_);
        const double u = static_cast<double>(i / numberOfColumns_);
        MyImageItem* cell = extractCells_[i];
        cell->setGeometry(
            QRectF(n * cw + (n + 1) * gap, (u + 1) * borderWidth_ + u * ch, cw, ch).toRect());
        cell->setVisible(true);
    }
    // Comes after the resize, because the scroll bar cuts the value off at a range that depends on
    // the new height.
    followLastRow();
    if (showCurrentAfterLayout_) {
        showCurrentAfterLayout_ = false;
        showCurrentCell();
    }
}

// With no current cell the view stays at the end of the list. For 3 rows of 87 + 10 the offset is
// 2 * 97 = 194, which leaves the border visible above the last row.
void MyImageGrid::followLastRow() {
    if (selectedCell_ == nullptr) {
        const double rows = static_cast<double>(numberOfRows_);
        scrollToTopOf((rows - 1) * (cellSize_.height() + borderWidth_));
    }
}

// Several requests in one turn of the main queue end in a single layout.
void MyImageGrid::setNeedsLayout() {
    if (layoutPending_) {
        return;
    }
    layoutPending_ = true;
    platform::MainQueue::async([guard = QPointer<MyImageGrid>(this)] {
        if (guard && guard->layoutPending_) {
            guard->updateLayout();
        }
    });
}

// A scroll area's widget is a child of its viewport, so the area is two levels up. Gives null
// while the grid is in none.
QScrollArea* MyImageGrid::scrollArea() const {
    auto* area =
        parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr;
    return area != nullptr && area->widget() == this ? area : nullptr;
}

void MyImageGrid::scrollToTopOf(double y) {
    if (QScrollArea* area = scrollArea()) {
        area->verticalScrollBar()->setValue(static_cast<int>(y));
    }
}

// Scrolls no further than needed. A frame from 194 to 301 in a view of 200 at offset 0 moves it to
// 101. Rounding down at the top and up at the bottom keeps the whole frame in view.
void MyImageGrid::showCurrentCell() {
    QScrollArea* area = scrollArea();
    const QRectF rect = frameForCellAtIndex(selectedFileIndex());
    if (area == nullptr || rect.isEmpty()) {
        return;  // no current cell: the layout has placed the view itself
    }
    QScrollBar* bar = area->verticalScrollBar();
    const double top = bar->value();
    const double shown = area->viewport()->height();
    if (rect.top() < top) {
        bar->setValue(static_cast<int>(std::floor(rect.top())));
    } else if (rect.bottom() > top + shown) {
        bar->setValue(static_cast<int>(std::ceil(rect.bottom() - shown)));
    }
}

// The cell's rectangle grown by the border on each side; empty for an index outside the shown
// cells.
QRectF MyImageGrid::frameForCellAtIndex(int64_t index) const {
    if (index < 0 || index >= numberOfFiles()) {
        return {};
    }
    return QRectF(extractCells_[static_cast<size_t>(index)]->geometry())
        .adjusted(-borderWidth_, -borderWidth_, borderWidth_, borderWidth_);
}

// A cell that the filter hides counts as not found, even while it is still the current one.
int64_t MyImageGrid::indexOfShown(const MyImageItem* cell) const {
    const auto it = std::find(extractCells_.begin(), extractCells_.end(), cell);
    return cell != nullptr && it != extractCells_.end() ? it - extractCells_.begin() : kNotFound;
}

int64_t MyImageGrid::selectedFileIndex() const {
    return indexOfShown(selectedCell_);
}

void MyImageGrid::setSelectedFileIndex(int64_t index) {
    if (index < 0 || index >= numberOfFiles()) {
        return;
    }
    MyImageItem* cell = extractCells_[static_cast<size_t>(index)];
    // The cell becomes current before the handler runs, because the browser's handler scrolls to
    // the current cell afterwards.
    selectCell_(cell);
    if (selectCellHandler_) {
        selectCellHandler_(cell->info());
    }
}

void MyImageGrid::thumbnailCellDidRecognizeClick(MyImageItem* cell) {
    const int64_t index = indexOfShown(cell);
    if (index != kNotFound) {
        setSelectedFileIndex(index);
    }
}

std::shared_ptr<MyFileInfo> MyImageGrid::selectedFileInfo() const {
    return selectedCell_ ? selectedCell_->info() : nullptr;
}

std::vector<std::string> MyImageGrid::getSelectedFiles() const {
    std::vector<std::string> urls;
    urls.reserve(selectedCells_.size());
    for (const MyImageItem* cell : selectedCells_) {
        urls.push_back(cell->getURL());
    }
    return urls;
}

// Type 2 lets only photos through, 1 only movies, and other values both. Aspect 1 asks for width
// twice the height, 2 for a square, 3 for neither: 3840 by 1920 passes 1, and 1920 by 1080 passes
// 3. Sizes must match exactly.
bool MyImageGrid::passesFilter(const MyFileInfo& info, int64_t type, int64_t aspect) {
    if (type == 2 && info.fileType() != MyFileInfo::kPhoto) {
        return false;
    }
    if (type == 1 && info.fileType() != MyFileInfo::kMovie) {
        return false;
    }
    const int64_t w = info.width();
    const int64_t h = info.height();
    switch (aspect) {
        case 1:
            return w == 2 * h;
        case 2:
            return w == h;
        case 3:
            return w != 2 * h && w != h;
        default:
            return true;
    }
}

bool MyImageGrid::IsExpectCell(const MyImageItem* cell) const {
    return cell != nullptr && cell->info() &&
           passesFilter(*cell->info(), extractFileType_, extractAspectType_);
}

// Keeps the order of cells_. Cells that pass are made visible only by the next updateLayout, which
// also gives them their places.
void MyImageGrid::rebuildExtractCells() {
    extractCells_.clear();
    for (MyImageItem* cell : cells_) {
        if (IsExpectCell(cell)) {
            extractCells_.push_back(cell);
        } else {
            cell->setVisible(false);
        }
    }
}

void MyImageGrid::setExpect(int64_t type, int64_t aspect) {
    extractFileType_ = type;
    extractAspectType_ = aspect;
    rebuildExtractCells();
    notifyCellsCount();
    // When the filter has hidden the current cell, or there was none, the first shown one is
    // selected but not opened. If nothing passes, the selection stays.
    if (!extractCells_.empty() && indexOfShown(selectedCell_) == kNotFound) {
        selectedItem(extractCells_.front());
    }
}

// Leaves selectedCell_ alone; rangeSelectedItem needs it as the start of its range.
void MyImageGrid::clearSelection() {
    for (MyImageItem* cell : selectedCells_) {
        cell->setFocus(false);
    }
    selectedCells_.clear();
}

void MyImageGrid::selectedItem(MyImageItem* cell) {
    if (selectedCell_ != nullptr) {
        clearSelection();
    }
    if (cell != nullptr) {
        selectedCell_ = cell;
        cell->setFocus(true);
        selectedCells_.push_back(cell);
    }
    checkHasStill();
}

// Toggles the cell. When the current cell is taken out, the first one still marked becomes
// current, or none if the set is empty.
void MyImageGrid::addSelectedItem(MyImageItem* cell) {
    const auto it = std::find(selectedCells_.begin(), selectedCells_.end(), cell);
    if (it == selectedCells_.end()) {
        selectedCell_ = cell;
        cell->setFocus(true);
        selectedCells_.push_back(cell);
    } else {
        selectedCells_.erase(it);
        cell->setFocus(false);
        if (selectedCell_ == cell) {
            selectedCell_ = selectedCells_.empty() ? nullptr : selectedCells_.front();
        }
    }
    checkHasStill();
}

// Marks everything between the current cell and this one, in either direction. From index 2 to 5
// it marks four cells and makes 5 current, so a further range to 7 covers 5 to 7. If either end is
// not shown, only the given cell is marked.
void MyImageGrid::rangeSelectedItem(MyImageItem* cell) {
    clearSelection();
    const int64_t to = indexOfShown(cell);
    const int64_t from = indexOfShown(selectedCell_);
    if (from == kNotFound || to == kNotFound) {
        cell->setFocus(true);
        selectedCells_.push_back(cell);
    } else {
        for (int64_t i = std::min(from, to); i <= std::max(from, to); ++i) {
            MyImageItem* c = extractCells_[static_cast<size_t>(i)];
            c->setFocus(true);
            selectedCells_.push_back(c);
        }
    }
    selectedCell_ = cell;
    checkHasStill();
}

// Moves only the current cell; the marked set and the photo notice do not change. The old cell's
// area is marked for repainting before the pointer moves, the new one's after it.
void MyImageGrid::selectCell_(MyImageItem* cell) {
    if (indexOfShown(cell) == kNotFound) {
        return;
    }
    const QMargins grow(static_cast<int>(borderWidth_), static_cast<int>(borderWidth_),
                        static_cast<int>(borderWidth_), static_cast<int>(borderWidth_));
    if (selectedCell_ != nullptr) {
        update(selectedCell_->geometry().marginsAdded(grow));
    }
    selectedCell_ = cell;
    update(cell->geometry().marginsAdded(grow));
}

// Reports on each call, whether or not the answer has changed.
bool MyImageGrid::checkHasStill() {
    const bool still = std::any_of(selectedCells_.begin(), selectedCells_.end(), [](auto* c) {
        return c->info() && c->info()->fileType() == MyFileInfo::kPhoto;
    });
    notifyStillSelected(still);
    return still;
}

// Shift takes precedence when both keys are held.
void MyImageGrid::selectByModifiers(MyImageItem* cell, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier) {
        rangeSelectedItem(cell);
    } else if (modifiers & Qt::ControlModifier) {
        addSelectedItem(cell);
    } else {
        selectedItem(cell);
    }
}

void MyImageGrid::myItemSelectedItem(MyImageItem*, MyImageItem* item) {
    selectByModifiers(item, item->eventModifiers());
}

void MyImageGrid::myItemDoubleClickedItem(MyImageItem*, MyImageItem* item) {
    selectedItem(item);
    if (selectCellHandler_ && selectedCell_ != nullptr) {
        selectCellHandler_(selectedCell_->info());
    }
}

void MyImageGrid::myItemKeyEventKey(MyImageItem* sender, MyImageItem* item, uint64_t key) {
    platform::Log::format("%s sender=%p keyEvent=%lu",
                          "myItem:keyEvent:key:", static_cast<void*>(sender),
                          static_cast<unsigned long>(key));
    const int64_t i = indexOfShown(item);
    if (i == kNotFound) {
        return;
    }
    const auto columns = static_cast<int64_t>(numberOfColumns_);
    int64_t target = i;
    switch (key) {
        case kKeyUp:
            target = i - columns;
            break;
        case kKeyDown:
            target = i + columns;
            break;
        case kKeyLeft:
            target = i - 1;
            break;
        case kKeyRight:
            target = i + 1;
            break;
        default:
            break;
    }
    // With 4 columns and 10 files, down from index 7 would give 11, so the target stays 7. Left
    // from 4 gives 3, the end of the row above. Other keys also leave the target at the item
    // itself.
    if (target < 0 || target >= numberOfFiles()) {
        target = i;
    }
    selectByModifiers(extractCells_[static_cast<size_t>(target)], item->eventModifiers());
}

void MyImageGrid::notifyCellsCount() {
    if (MyImageGridDelegate* d = delegate();
        d && d->implements(MyImageGridDelegate::Operation::NotifyFileCount)) {
        d->gridViewNotifyFileCount(this, extractCells_.size());
    }
}

void MyImageGrid::notifyThumbnail() {
    if (MyImageGridDelegate* d = delegate();
        d && d->implements(MyImageGridDelegate::Operation::CompleteThumbnail)) {
        d->gridViewCompleteThumbnail(this, true);
    }
}

void MyImageGrid::notifyStillSelected(bool still) {
    if (MyImageGridDelegate* d = delegate();
        d && d->implements(MyImageGridDelegate::Operation::NotifyStillSelected)) {
        d->gridViewNotifyStillSelected(this, still);
    }
}

// The point is in window coordinates, so presses on a cell and on the grid need no conversion
// between them.
void MyImageGrid::pressAt(QPointF windowPoint) {
    platform::NotificationCenter::defaultCenter().post(MSG_MyMultiMouseDown, this);
    mouseDownPoint_ = windowPoint;
}

// The band spans press point and pointer in any direction: from (300, 200) to (100, 250) it starts
// at (100, 200) and measures 200 by 50. Observers get it in window coordinates, while cells are
// tested in the grid's own.
void MyImageGrid::dragTo(QPointF q) {
    const QPointF p = mouseDownPoint_;
    const QRectF windowBand(std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::abs(p.x() - q.x()),
                            std::abs(p.y() - q.y()));
    platform::NotificationCenter::defaultCenter().post(
        MSG_MyMultiMouseDragged, this,
        platform::Dictionary{
            {MouseDragRectKey, platform::Value::Array{windowBand.x(), windowBand.y(),
                                                      windowBand.width(), windowBand.height()}}});
    // The set is emptied at each movement, so cells the band has left lose their mark, and
    // addSelectedItem adds cells here instead of toggling them off.
    clearSelection();
    band_ = QRectF(mapFrom(window(), windowBand.topLeft()), windowBand.size());
    for (MyImageItem* cell : extractCells_) {
        if (QRectF(cell->geometry()).intersects(band_)) {
            addSelectedItem(cell);
        }
    }
    timer_.start();
}

void MyImageGrid::releaseAt() {
    platform::NotificationCenter::defaultCenter().post(MSG_MyMultiMouseUp, this);
}

void MyImageGrid::mousePressEvent(QMouseEvent* event) {
    pressAt(event->scenePosition());
}

void MyImageGrid::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        dragTo(event->scenePosition());
    }
}

void MyImageGrid::mouseReleaseEvent(QMouseEvent*) {
    releaseAt();
}

bool MyImageGrid::eventFilter(QObject* watched, QEvent* event) {
    // Presses and drags that start on a cell go on to the grid; the cell keeps its release.
    if (qobject_cast<MyImageItem*>(watched) != nullptr) {
        if (event->type() == QEvent::MouseButtonPress) {
            pressAt(static_cast<QMouseEvent*>(event)->scenePosition());
        } else if (event->type() == QEvent::MouseMove &&
                   (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            dragTo(static_cast<QMouseEvent*>(event)->scenePosition());
        }
    }
    // The event is only observed, not consumed, so the cell still handles it itself.
    return QWidget::eventFilter(watched, event);
}
