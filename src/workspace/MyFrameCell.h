#pragma once
// One cell of an exact-frame strip: its frame's picture (dark gray until it has one), a hover
// timer that asks for the magnifier, and click recognition (press and release inside the cell).
// Main thread only.

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "kit/WeakDelegate.h"
#include "workspace/MyFrameCellDelegate.h"

namespace workspace {

class MyFrameCell : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHoverMs = 500;

    explicit MyFrameCell(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void clearImage();
    void setFrameNo(int64_t frameNo) { frameNo_ = frameNo; }
    int64_t frameNo() const { return frameNo_; }
    void setDelegate(MyFrameCellDelegate* delegate) { delegate_.set(delegate); }
    bool hoverArmed() const { return timerState_ == 1; }
    int hoverInterval() const { return timer_.interval(); }
    // The hover time passes at once, as if the timer had run out (tests drive time through it).
    void elapseHoverForTesting();

    // Hover start and end, also reached through enter and leave events.
    void mouseEntered();
    void mouseExited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void hoverExpired();

    QImage image_;
    int64_t frameNo_ = 0;
    QTimer timer_;
    int timerState_ = 0;
    bool isMouseClicked_ = false;
    kit::WeakDelegate<MyFrameCellDelegate> delegate_;
};

}  // namespace workspace
