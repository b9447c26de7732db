#pragma once
// Told by a strip cell about hover, its end and clicks. Main thread only.

#include <QRectF>

#include <cstdint>

namespace workspace {

class MyFrameCell;

class MyFrameCellDelegate {
public:
    virtual ~MyFrameCellDelegate() = default;
    // frameNo and the cell's rectangle in global coordinates (empty without a window).
    virtual void frameCellDidPopup(int64_t frameNo, const QRectF& screenRect) {
        (void)frameNo;
        (void)screenRect;
    }
    virtual void frameCellDidPopdown() {}
    virtual void frameCellDidRecognizeClick(MyFrameCell* cell) { (void)cell; }
};

}  // namespace workspace
