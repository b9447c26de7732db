/*
 * Hosts the thumbnail grid in a scroll view and stands between it and the page. Requests go from
 * the page to the grid; the grid's notices and opened files come back through its delegate calls
 * and select handler, and go on to the page's delegate if there is one. Grid height, scroll range
 * and scroll position depend on one another, so they are brought up to date in that order. Wheel
 * gestures and the scroller's end of tracking both lead to reviseScrollOffset_, which moves the
 * view to the start of a row.
 */
#include "browser/MyImageBrowser.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "browser/MyImageScroller.h"
#include "camera/files/MyFileInfo.h"
#include "camera/files/QFURL.h"
#include "kit/FileChooser.h"
#include "kit/WorkingFolder.h"
#include "platform/FileURL.h"
#include "platform/MainQueue.h"

namespace {

// Space above, between and below the rows. It is part of the row pitch: 87 + 10 = 97 at the
// starting cell size.
constexpr double kBorderWidth = 10;

}  // namespace

MyImageBrowser::MyImageBrowser(QWidget* parent) : QScrollArea(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(palette);
    setFrameShape(QFrame::NoFrame);
    scroller_ = new MyImageScroller(this);
    scroller_->setDelegate(this);
    setVerticalScrollBar(scroller_);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new MyImageGrid;
    grid_->setCellMag(1.0);
    grid_->setCellSize(kCellSize[2]);
    grid_->setCellMaxSize(QSizeF(280, 140));
    grid_->setBorderWidth(kBorderWidth);
    setWidget(grid_);
    // The grid sets its own height from its rows; with a resizable widget the scroll area would
    // override it.
    setWidgetResizable(false);
    setDisplayType();
}

// A delegate that is a QObject reads as null once destroyed. One that is not is returned as it was
// set, so it must outlive its use here.
MyImageBrowserDelegate* MyImageBrowser::delegate() const {
    return delegateGuarded_ && !delegateObject_ ? nullptr : delegate_;
}

void MyImageBrowser::setDelegate(MyImageBrowserDelegate* delegate) {
    delegate_ = delegate;
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    delegateGuarded_ = delegateObject_ != nullptr;
    // The grid opens files through this handler, so until a delegate has been set opening reaches
    // nobody.
    grid_->setSelectCellHandler(
        [guard = QPointer<MyImageBrowser>(this)](const std::shared_ptr<MyFileInfo>& info) {
            if (!guard || !info) {
                return;
            }
            if (MyImageBrowserDelegate* d = guard->delegate()) {
                if (info->filePathInfo()) {
                    d->thumbnailViewDidSelectDVFile(guard, info);
                } else {
                    d->thumbnailViewDidSelectFile(guard, info);
                }
            }
            // The page's call may have deleted the browser, so the guard is tested again.
            if (guard) {
                guard->scrollCurrentCellToVisible();
            }
        });
}

void MyImageBrowser::createItemSerial(const std::optional<std::string>& folderURL, int64_t serial) {
    currentURL_.reset();
    if (folderURL) {
        // An older setting may hold a plain path; the grid loads a file URL.
        currentURL_ = platform::FileURL::normalized(*folderURL).value_or(*folderURL);
    } else if (const std::optional<QString> folder =
                   kit::FileChooser::chooseFolder(this, QString(), kit::WorkingFolder::path())) {
        currentURL_ = QFURL::fileURL(folder->toStdString()).toString();
    }
    // With no folder given and none chosen, the grid keeps what it shows.
    if (!currentURL_) {
        return;
    }
    // Set before the load starts, so that the grid's first notices already reach the browser.
    grid_->setDelegate(this);
    grid_->loadContentsOfURL(*currentURL_, serial);
}

void MyImageBrowser::createWifiItemDevice(std::shared_ptr<WiFiInterface> wifi, int64_t device) {
    grid_->setDelegate(this);
    grid_->clearCells();
    grid_->startLoadContentsFromWifi(std::move(wifi), device);
}

void MyImageBrowser::setExpect(int64_t type, int64_t aspect) {
    grid_->setExpect(type, aspect);
    setDisplayType();
}

// Each whole step of the slider picks the next size: 2.5 gives index 2, which is 140 by 87; below
// 1 gives the smallest, 4 and above the largest.
void MyImageBrowser::setMag(double value) {
    const size_t index = value < 1 ? 0 : value < 2 ? 1 : value < 3 ? 2 : value < 4 ? 3 : 4;
    grid_->setCellSize(kCellSize[index]);
}

// The order matters: the layout needs the new width and sets the final height, the range needs
// that height, and the scroll is cut off at the range's end.
void MyImageBrowser::setDisplayType() {
    // The grid is as wide as the browser: its layout keeps the scroller's width free itself.
    grid_->setGeometry(0, 0, width(), height());
    grid_->updateLayout();
    updateRowRange();
    scrollCurrentCellToVisible();
}

// Ten rows of 87 with borders of 10 make a grid 980 high. In a view of 400, beyond is 570, just
// under 5.9 rows of 97, so the maximum becomes 6 * 97 = 582. When the rows fit the view, the
// scroll area's own range stays.
void MyImageBrowser::updateRowRange() {
    QScrollBar* bar = verticalScrollBar();
    const double c = grid_->cellSize().height();
    const double b = grid_->borderWidth();
    const double p = c + b;
    bar->setPageStep(static_cast<int>(c + 2 * b));
    // A wheel notch (three lines) moves one row, which the snap then keeps.
    bar->setSingleStep(std::max(1, static_cast<int>(std::lround(p / 3))));
    // Snapping puts a row's top at the top of the view; the range reaches the first such
    // position at which the last row's cells are whole, so every row can be read.
    const double beyond = grid_->height() - b - viewport()->height();
    if (beyond > 0 && p > 0) {
        bar->setMaximum(static_cast<int>(std::ceil(beyond / p) * p));
    }
}

bool MyImageBrowser::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = QScrollArea::eventFilter(watched, event);
    if (watched == grid_ && event->type() == QEvent::Resize) {
        updateRowRange();  // the scroll area has just set the range from the grid's height
        // The layout's scroll met the old range: a hidden grid gets its resize only when shown.
        grid_->followLastRow();
    }
    return handled;
}

void MyImageBrowser::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    updateRowRange();  // the scroll area resets range and page step for the new viewport
}

void MyImageBrowser::scrollCurrentCellToVisible() {
    grid_->showCurrentCell();
}

// Needs no test for the last file, since the grid ignores an index past the end. The step also
// opens the file, through the select handler.
void MyImageBrowser::selectNextFile() {
    const int64_t i = grid_->selectedFileIndex();
    if (i != MyImageGrid::kNotFound) {
        grid_->setSelectedFileIndex(i + 1);
    }
}

void MyImageBrowser::selectPreviousFile() {
    const int64_t i = grid_->selectedFileIndex();
    if (i != MyImageGrid::kNotFound) {
        grid_->setSelectedFileIndex(i - 1);
    }
}

bool MyImageBrowser::hasPreviousFile() const {
    const int64_t i = grid_->selectedFileIndex();
    return i != MyImageGrid::kNotFound && i > 0;
}

bool MyImageBrowser::hasNextFile() const {
    const int64_t i = grid_->selectedFileIndex();
    return i != MyImageGrid::kNotFound && i < grid_->numberOfFiles() - 1;
}

// The scroll value is the visible part's top in the grid's coordinates.
void MyImageBrowser::updateScrollViewRect() {
    grid_->setViewRect(
        QRectF(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height()));
}

void MyImageBrowser::gridViewNotifyFileCount(MyImageGrid*, uint64_t count) {
    if (MyImageBrowserDelegate* d = delegate()) {
        d->thumbnailViewNotifyFileCount(this, count);
    }
}

void MyImageBrowser::gridViewCompleteThumbnail(MyImageGrid*, bool complete) {
    if (MyImageBrowserDelegate* d = delegate()) {
        d->thumbnailViewCompleteThumbnail(this, complete);
    }
}

void MyImageBrowser::gridViewNotifyStillSelected(MyImageGrid*, bool still) {
    if (MyImageBrowserDelegate* d = delegate()) {
        d->thumbnailViewNotifyStillSelected(this, still);
    }
}

// Decides when a scroll has really ended, since snapping during one would pull against the user.
// The base class scrolls first, so the snap starts from the new offset.
void MyImageBrowser::wheelEvent(QWheelEvent* event) {
    QScrollArea::wheelEvent(event);
    const uint64_t serial = ++wheelSerial_;
    auto guard = QPointer<MyImageBrowser>(this);
    switch (event->phase()) {
        case Qt::ScrollMomentum:
            // The momentum's end does the snapping.
            isScrollEnded_ = false;
            inMomentum_ = true;
            break;
        case Qt::ScrollEnd:
            if (inMomentum_) {
                inMomentum_ = false;
                reviseScrollOffset_();
                break;
            }
            isScrollEnded_ = true;
            // Momentum may still follow the fingers' release. If it starts within the wait it
            // clears the flag, and this snap is dropped.
            platform::MainQueue::after(kScrollEndWait, [guard] {
                if (guard && guard->isScrollEnded_) {
                    guard->isScrollEnded_ = false;
                    guard->reviseScrollOffset_();
                }
            });
            break;
        case Qt::NoScrollPhase:
            // A plain wheel has no phases: snap once it has been still for the same wait.
            platform::MainQueue::after(kScrollEndWait, [guard, serial] {
                if (guard && guard->wheelSerial_ == serial) {
                    guard->reviseScrollOffset_();
                }
            });
            break;
        default:
            break;
    }
}

// Goes on to the next row once more than half a cell plus the border has passed the top. With 87
// and 10 that limit is 53.5: an offset of 150 is 53 into its row and goes back to 97, while 151
// goes on to 194.
double MyImageBrowser::snapTarget(double y, double cellHeight, double borderWidth) {
    const double p = cellHeight + borderWidth;
    const double q = y / p;
    const double r = std::trunc(q);
    const double d = (q - r) * p;
    const double t = d > cellHeight * 0.5 + borderWidth ? r + 1 : r;
    return t * p;
}

void MyImageBrowser::reviseScrollOffset_() {
    const double y = verticalScrollBar()->value();
    const double target = std::clamp(
        snapTarget(y, grid_->cellSize().height(), grid_->borderWidth()), 0.0,
        static_cast<double>(verticalScrollBar()->maximum()));
    const double delta = (target - y) / kSnapSteps;
    snapStep(0, y, delta, target);
}

// Places each step from the starting offset, so rounding does not add up. From 151 to 194 the
// values are 151, 165 and 180, and the last step then sets 194 exactly.
void MyImageBrowser::snapStep(int step, double y, double delta, double target) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(static_cast<int>(std::lround(y + step * delta)));
    if (step == kSnapSteps - 1) {
        bar->setValue(static_cast<int>(std::lround(target)));
        return;
    }
    platform::MainQueue::after(kSnapStepDelay,
                               [guard = QPointer<MyImageBrowser>(this), step, y, delta, target] {
                                   if (guard) {
                                       guard->snapStep(step + 1, y, delta, target);
                                   }
                               });
}
