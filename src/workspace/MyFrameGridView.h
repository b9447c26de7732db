#pragma once
// The cell row of an exact-frame strip: the movie's frame arithmetic, the window of frames that
// have cells, the selection and the lock, the loads of the cells' pictures and the three-frame
// magnifier. A new request ends the running load at once (its generation is dropped), so at
// most one load runs and no picture of an older load reaches a cell.
// Main thread only.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/PopupWindow.h"
#include "kit/PopupWindowDelegate.h"
#include "workspace/FramePictureLoader.h"
#include "workspace/FrameWindow.h"
#include "workspace/MyFrameCell.h"
#include "workspace/MyFrameCellDelegate.h"

namespace workspace {

class MyFrameGridView : public QWidget,
                        public MyFrameCellDelegate,
                        public kit::PopupWindowDelegate {
    Q_OBJECT

public:
    using SelectHandler = std::function<void(int64_t frame)>;

    explicit MyFrameGridView(QWidget* parent = nullptr);
    ~MyFrameGridView() override;

    void setFileBaseFrame(const std::string& path, int64_t frame);
    void setSeek(int64_t frame);
    void setScrollDelta(float dx);
    void checkContents();
    void stopSequence();
    void calcFrame(float x);

    void setNumberOfColumns(uint64_t n);
    void setNumberOfRows(uint64_t n) { numberOfRows_ = n; }
    void setCellSize(const QSizeF& size) { cellSize_ = size; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    void setOnDisplay(bool on) {
        onDisplay_ = on;
        update();
    }
    void setLock(bool lock) { lock_ = lock; }
    void setSelectedFrameIndex(int64_t frame);
    void setSelectCellHandler(SelectHandler handler) { selectCellHandler_ = std::move(handler); }
    // The lock warning; the kit's warning box unless replaced (tests).
    void setLockWarning(std::function<void()> warning) { lockWarning_ = std::move(warning); }
    void updateLayout();

    float getCenterFrame() const { return window_.centerFrame; }
    int64_t getMinFrame() const { return minCenterFrame_; }
    int64_t getMaxFrame() const { return maxCenterFrame_; }
    int64_t startFrame() const { return window_.startFrame; }
    int64_t endFrame() const { return window_.endFrame; }
    int64_t numberOfFrames() const { return numberOfFrames_; }
    uint64_t numberOfColumns() const { return numberOfColumns_; }
    uint64_t numberOfRows() const { return numberOfRows_; }
    QSizeF cellSize() const { return cellSize_; }
    bool isUpdating() const { return bUpdating_; }
    bool lock() const { return lock_; }
    int64_t selectedFrameIndex() const { return selectedFrameIndex_; }
    const MyFrameCell* selectedCell() const { return selectedCell_; }
    const std::vector<MyFrameCell*>& cells() const { return cells_; }
    kit::PopupWindow* popup() const { return popupWnd_.get(); }
    double scrollOffset() const {
        return frameScrollOffset(window_, numberOfColumns_, cellSize_.width());
    }
    uint64_t requestedPictures() const { return loader_.requestedPictures(); }

    // Cell and popup callbacks.
    void frameCellDidPopup(int64_t frameNo, const QRectF& screenRect) override;
    void frameCellDidPopdown() override;
    void frameCellDidRecognizeClick(MyFrameCell* cell) override;
    bool popupCellDidRecognizeClick(int64_t frameNumber) override;

signals:
    // After every layout; the strip scrolls to scrollOffset().
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void readMovie();
    void fullLoad();
    void incrementalLoad();
    MyFrameCell* makeCell(int64_t frame);
    void removeCell(MyFrameCell* cell);
    void requestPictures();
    void deliver(uint64_t generation, size_t request, const QImage& picture);
    void endLoad(uint64_t generation);
    void selectCell(MyFrameCell* cell);
    bool refuseLocked();

    std::string URL_;
    FrameWindow window_;
    platform::media::MediaTime frameDuration_;
    std::vector<MyFrameCell*> cells_;
    MyFrameCell* selectedCell_ = nullptr;
    std::unique_ptr<kit::PopupWindow> popupWnd_;
    int64_t minCenterFrame_ = 0;
    int64_t maxCenterFrame_ = 0;
    bool onDisplay_ = false;
    bool bUpdating_ = false;
    bool lock_ = false;
    uint64_t numberOfColumns_ = 0;
    uint64_t numberOfRows_ = 0;
    double borderWidth_ = 0;
    int64_t selectedFrameIndex_ = 0;
    int64_t numberOfFrames_ = 0;
    SelectHandler selectCellHandler_;
    std::function<void()> lockWarning_;
    QSizeF cellSize_;
    // The running load: its generation, the cells its requests are for, pictures delivered.
    uint64_t loadGeneration_ = 0;
    std::vector<MyFrameCell*> requested_;
    size_t done_ = 0;
    FramePictureLoader loader_;  // last: its worker ends before the cells go
};

}  // namespace workspace
