/*
 * Shows a row of exact frames around a centre and a magnifier popup for the frame under the
 * pointer. A new file, a seek or a scroll calls stopSequence, then calcFrame for the new window,
 * then fullLoad or incrementalLoad, which make and remove cells and ask loader_ for missing
 * pictures. Those come back through the main queue to deliver, which finds the cell by its index
 * in requested_. bUpdating_ is true while pictures are outstanding and holds the popup back.
 * cells_ stays in ascending frame order without gaps, which incrementalLoad and the popup rely on.
 */
#include "workspace/MyFrameGridView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "kit/DialogPlacement.h"
#include "kit/KitStrings.h"
#include "kit/ScreenGeometry.h"
#include "kit/WarningDialog.h"
#include "platform/MainQueue.h"
#include "platform/media/MediaAsset.h"

namespace workspace {

using platform::media::MediaAsset;
using platform::media::MediaTime;
using platform::media::TrackKind;

MyFrameGridView::MyFrameGridView(QWidget* parent)
    : QWidget(parent), popupWnd_(std::make_unique<kit::PopupWindow>(this)) {
    popupWnd_->setDelegate(this);
    lockWarning_ = [this] {
        kit::WarningDialog::displayWaringWideMessageFile(
            kit::windowFrameOf(this), true,
            kit::KitStrings::localized(QStringLiteral("STR_MSLocked")), std::nullopt, window());
    };
}

MyFrameGridView::~MyFrameGridView() {
    loader_.stop();
    if (popupWnd_) {
        popupWnd_->close();
    }
}

void MyFrameGridView::stopSequence() {
    popupWnd_->hiddenPopup();
    loader_.stop();
    bUpdating_ = false;
}

// Without a usable video track the movie counts as having frame 0 alone and no frame duration, so
// the strip gets one cell. numberOfFrames_ holds the index of the last frame, not the count: 300
// frames give 299.
void MyFrameGridView::readMovie() {
    frameDuration_ = MediaTime::invalid();
    numberOfFrames_ = 0;
    MediaAsset asset;
    if (!asset.open(URL_)) {
        return;
    }
    const auto* video = asset.firstTrack(TrackKind::Video);
    if (video == nullptr || !video->minFrameDuration.isValid()) {
        return;
    }
    frameDuration_ = video->minFrameDuration;
    const int64_t count = frameCountOf(video->duration, frameDuration_);
    numberOfFrames_ = std::max<int64_t>(0, count - 1);
    maxCenterFrame_ = count - static_cast<int64_t>(numberOfColumns_ / 2);
}

void MyFrameGridView::calcFrame(float x) {
    window_ = frameWindowFor(numberOfColumns_, numberOfFrames_, x);
}

// Stores the limits but leaves the window alone; it takes the new width when calcFrame next runs.
void MyFrameGridView::setNumberOfColumns(uint64_t n) {
    numberOfColumns_ = n;
    minCenterFrame_ = static_cast<int64_t>(n / 2);
    maxCenterFrame_ = numberOfFrames_ - static_cast<int64_t>(n / 2) + 1;
}

void MyFrameGridView::setFileBaseFrame(const std::string& path, int64_t frame) {
    stopSequence();
    URL_ = path;
    readMovie();
    calcFrame(static_cast<float>(frame));
    // A full load, because cells kept from the former file would show its pictures under the same
    // frame numbers.
    fullLoad();
}

void MyFrameGridView::setSeek(int64_t frame) {
    stopSequence();
    calcFrame(static_cast<float>(frame));
    incrementalLoad();
}

// dx is in frames, and a positive one moves to earlier frames. The fractional centre is the base,
// so small steps add up.
void MyFrameGridView::setScrollDelta(float dx) {
    stopSequence();
    calcFrame(window_.centerFrame - dx);
    incrementalLoad();
}

// Reloads a window that is too narrow, such as after more columns were set. With 5 columns a
// window from 6 to 13 spans 7, which is 5 + 2, and stays.
void MyFrameGridView::checkContents() {
    if (window_.endFrame == 0 ||
        window_.endFrame - window_.startFrame >= static_cast<int64_t>(numberOfColumns_) + 2) {
        return;
    }
    stopSequence();
    calcFrame(window_.centerFrame);
    incrementalLoad();
}

MyFrameCell* MyFrameGridView::makeCell(int64_t frame) {
    auto* cell = new MyFrameCell(this);
    cell->setDelegate(this);
    cell->setFrameNo(frame);
    // selectedFrameIndex_ outlives the cell, so a selected frame that scrolled out is marked again
    // when its cell is made anew.
    if (frame == selectedFrameIndex_) {
        selectCell(cell);
    }
    cell->show();
    return cell;
}

void MyFrameGridView::removeCell(MyFrameCell* cell) {
    if (cell == selectedCell_) {
        selectCell(nullptr);
    }
    delete cell;
}

void MyFrameGridView::fullLoad() {
    bUpdating_ = true;
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
        removeCell(*it);
    }
    cells_.clear();
    selectCell(nullptr);
    for (int64_t f = window_.startFrame; f <= window_.endFrame; ++f) {
        cells_.push_back(makeCell(f));
    }
    requestPictures();
    updateLayout();
    update();
}

void MyFrameGridView::incrementalLoad() {
    bUpdating_ = true;
    std::vector<MyFrameCell*> kept;
    for (MyFrameCell* cell : cells_) {
        if (cell->frameNo() < window_.startFrame || cell->frameNo() > window_.endFrame) {
            removeCell(cell);
        } else {
            kept.push_back(cell);
        }
    }
    // New cells go on both sides of the kept ones. For cells 6 to 13 and a window from 4 to 11, 6
    // to 11 are kept, the first loop makes 5 and 4, which are reversed into place, and the second
    // makes none. With nothing kept, the first loop makes the whole window.
    const int64_t lo = kept.empty() ? window_.endFrame : kept.front()->frameNo() - 1;
    const int64_t hi = kept.empty() ? window_.endFrame + 1 : kept.back()->frameNo() + 1;
    std::vector<MyFrameCell*> front;
    for (int64_t f = lo; f >= window_.startFrame; --f) {
        front.push_back(makeCell(f));
    }
    cells_.assign(front.rbegin(), front.rend());
    cells_.insert(cells_.end(), kept.begin(), kept.end());
    for (int64_t f = hi; f <= window_.endFrame; ++f) {
        cells_.push_back(makeCell(f));
    }
    requestPictures();
    updateLayout();
    update();
}

// Asks only for cells without a picture, so kept pictures are not requested again and cells left
// dark by a failed load get another try. An index in times equals the index in requested_, which
// deliver relies on.
void MyFrameGridView::requestPictures() {
    loadGeneration_ = loader_.begin();
    requested_.clear();
    done_ = 0;
    std::vector<MediaTime> times;
    for (MyFrameCell* cell : cells_) {
        if (cell->image().isNull()) {
            // With a frame duration of 1001/30000, frame 10 is asked for at 10010/30000, with no
            // rounding.
            requested_.push_back(cell);
            // frames from the media layer's origin, the one the player's start frames use
            times.push_back(
                frameDuration_.isValid()
                    ? MediaTime{cell->frameNo() * frameDuration_.value, frameDuration_.timescale}
                    : MediaTime::zero());
        }
    }
    if (times.empty()) {
        bUpdating_ = false;
        return;
    }
    // The view may be gone when the queued call runs, hence the guard. The picture is captured by
    // value, so the queued call does not need the loader's pointer.
    QPointer<MyFrameGridView> guard(this);
    loader_.request(loadGeneration_, URL_, std::move(times),
                    [guard](uint64_t generation, size_t index, const QImage* picture) {
                        QImage copy = picture ? *picture : QImage();
                        platform::MainQueue::async([guard, generation, index, copy] {
                            if (guard) {
                                guard->deliver(generation, index, copy);
                            }
                        });
                        return picture != nullptr;
                    });
}

void MyFrameGridView::deliver(uint64_t generation, size_t request, const QImage& picture) {
    // stopSequence leaves loadGeneration_ and requested_ unchanged, so after it isCurrent has to
    // tell that these cells may be deleted.
    if (generation != loadGeneration_ || !loader_.isCurrent(generation) ||
        request >= requested_.size()) {
        return;  // an ended load
    }
    if (picture.isNull()) {
        endLoad(generation);  // the cells without a picture stay dark until a later load
        return;
    }
    requested_[request]->setImage(picture);
    if (++done_ == requested_.size()) {
        endLoad(generation);
    }
}

void MyFrameGridView::endLoad(uint64_t generation) {
    if (generation == loadGeneration_) {
        bUpdating_ = false;
        requested_.clear();
    }
}

void MyFrameGridView::updateLayout() {
    // The column count is the number of cells, so they share the first row whatever numberOfRows_
    // is. With cells 100 wide and a border of 2, the second one starts at 102 and is 96 wide.
    const uint64_t cols = cells_.empty() ? numberOfColumns_ : cells_.size();
    const double cw = cellSize_.width(), ch = cellSize_.height();
    resize(static_cast<int>(std::lround(static_cast<double>(cols) * cw)),
           static_cast<int>(std::lround(static_cast<double>(numberOfRows_) * ch)));
    for (size_t k = 0; k < cells_.size(); ++k) {
        const uint64_t r = cols > 0 ? k / cols : 0, c = cols > 0 ? k % cols : 0;
        cells_[k]->setGeometry(QRectF(borderWidth_ + static_cast<double>(c) * cw,
                                      borderWidth_ + static_cast<double>(r) * ch,
                                      cw - 2 * borderWidth_, ch - 2 * borderWidth_)
                                   .toRect());
    }
    emit layoutChanged();
}

void MyFrameGridView::paintEvent(QPaintEvent*) {
    if (!onDisplay_) {
        return;
    }
    QPainter painter(this);
    const uint64_t cols = cells_.empty() ? numberOfColumns_ : cells_.size();
    const double cw = cellSize_.width(), ch = cellSize_.height();
    QPainterPath path;
    for (uint64_t i = 0; i <= cols; ++i) {
        const double x = std::max(0.0, static_cast<double>(i) * cw - borderWidth_ / 2);
        path.moveTo(x, 0);
        path.lineTo(x, height() - 1);
    }
    for (uint64_t j = 0; j <= numberOfRows_; ++j) {
        const double y = std::max(0.0, static_cast<double>(j) * ch - borderWidth_ / 2);
        path.moveTo(0, y);
        path.lineTo(width() - 1, y);
    }
    painter.setPen(QPen(Qt::gray, borderWidth_));
    painter.drawPath(path);
    if (selectedCell_ != nullptr) {
        // The line runs in the gap around the cell, because a child widget covers what its parent
        // paints beneath it.
        const double g = borderWidth_ / 2;
        painter.setPen(QPen(QColor::fromRgbF(0, 1, 1, 1), borderWidth_));
        painter.drawRect(QRectF(selectedCell_->geometry()).adjusted(-g, -g, g, g));
    }
}

void MyFrameGridView::setSelectedFrameIndex(int64_t frame) {
    selectCell(nullptr);
    selectedFrameIndex_ = frame;
    for (MyFrameCell* cell : cells_) {
        if (cell->frameNo() == frame) {
            selectCell(cell);
        }
    }
    update();
}

void MyFrameGridView::selectCell(MyFrameCell* cell) {
    selectedCell_ = cell;
    update();
}

// Shows the frame with its neighbours, taken from the cells on either side. Frame 0 and the last
// frame need two pictures, other frames three; when one is missing or outside the window, no popup
// appears.
void MyFrameGridView::frameCellDidPopup(int64_t n, const QRectF& screenRect) {
    if (bUpdating_) {
        return;
    }
    size_t o = 0;
    for (size_t k = 0; k < cells_.size(); ++k) {
        if (cells_[k]->frameNo() == n) {
            o = k;
        }
    }
    std::vector<QPixmap> images;
    for (int i = 0; i < 3; ++i) {
        const int64_t f = n - 1 + i;
        const int64_t k = static_cast<int64_t>(o) - 1 + i;
        if (f < 0 || f > numberOfFrames_ || k < 0 || k >= static_cast<int64_t>(cells_.size())) {
            continue;
        }
        const QImage& picture = cells_[static_cast<size_t>(k)]->image();
        if (!picture.isNull()) {
            images.push_back(QPixmap::fromImage(picture));
        }
    }
    const int type = n == 0                 ? kit::PopupWindow::kTypeFirst
                     : n == numberOfFrames_ ? kit::PopupWindow::kTypeLast
                                            : 1;
    const size_t wanted = type == 1 ? 3 : 2;
    if (images.size() != wanted) {
        return;
    }
    const QRect reference = kit::primaryScreenQt();
    const QPointF anchor = kit::yUpFromQtPoint(
        QPointF(screenRect.x() + screenRect.width() / 2, screenRect.y()), reference);
    QRectF screen;
    if (window() != nullptr && window()->screen() != nullptr) {
        screen = kit::yUpFromQtRect(window()->screen()->availableGeometry(), reference);
    }
    popupWnd_->setDataScreenNumSelImagesType(anchor, screen, n, selectedFrameIndex_, images, type);
}

void MyFrameGridView::frameCellDidPopdown() {
    popupWnd_->setPopdown();
}

// Warns as a side effect, so callers test for a handler first: without one, a click on a locked
// strip shows nothing.
bool MyFrameGridView::refuseLocked() {
    if (lock_ && lockWarning_) {
        lockWarning_();
    }
    return lock_;
}

void MyFrameGridView::frameCellDidRecognizeClick(MyFrameCell* cell) {
    if (!selectCellHandler_ || refuseLocked()) {
        return;
    }
    // Read before the handler runs, since a handler that moves the strip can have the cell
    // deleted.
    const int64_t frame = cell->frameNo();
    selectCellHandler_(frame);
    popupWnd_->changeSelectedFrame(frame);
}

// The answer depends on the lock alone, so it is true even when no handler is set.
bool MyFrameGridView::popupCellDidRecognizeClick(int64_t frameNumber) {
    if (selectCellHandler_ && !refuseLocked()) {
        selectCellHandler_(frameNumber);
    }
    return !lock_;
}

}  // namespace workspace
