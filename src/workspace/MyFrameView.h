#pragma once
// An exact-frame strip: a black, scroller-less scroll area around a MyFrameGridView that turns
// drags (one cell width = one frame) and wheel notches (one frame each, forward = earlier) into
// frame moves and reports picks and centre moves to its delegate.
// Main thread only.

#include <QPoint>
#include <QPointer>
#include <QScrollArea>

#include <cstdint>
#include <string>

#include "kit/WeakDelegate.h"
#include "workspace/MyFrameGridView.h"
#include "workspace/MyFrameViewDelegate.h"

namespace workspace {

class MyFrameView : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kWheelNotch = 120;

    // The cells are as tall as the strip's height at creation.
    explicit MyFrameView(const QRect& frame, QWidget* parent = nullptr);

    void setDisplayColumns(int64_t count);
    void setDisplayRows(int64_t count);
    void setGridViewDisplay(bool on) { grid_->setOnDisplay(on); }
    void setFileBaseFrame(const std::string& path, int64_t frame);
    void setSeek(int64_t frame);
    void setSelectedFrameIndex(int64_t frame) { grid_->setSelectedFrameIndex(frame); }
    void setLock(bool lock) { grid_->setLock(lock); }
    int64_t getCenterFrame() const { return static_cast<int64_t>(grid_->getCenterFrame()); }
    int64_t getMinFrame() const { return grid_->getMinFrame(); }
    int64_t getMaxFrame() const { return grid_->getMaxFrame(); }
    void setDelegate(MyFrameViewDelegate* delegate);

    // The gestures, in pixels of pointer movement and in wheel angle units.
    void dragBy(double pixels);
    void wheelBy(int angleDelta);

    MyFrameGridView* gridView() const { return grid_; }

protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void scrollToGrid();
    void updateFrame();
    void notificationCenterFrame();

    MyFrameGridView* grid_;
    kit::WeakDelegate<MyFrameViewDelegate> delegate_;
    bool dragging_ = false;
    QPointF lastDrag_;
};

}  // namespace workspace
