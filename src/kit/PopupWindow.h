#pragma once
// The frame popup: a small floating window showing a frame between its neighbours, three
// thumbnails with numbered labels and a focus frame on the selected one; it fades out once the
// mouse has left it and reports clicked frame numbers to its delegate.
// Main thread only, except hiddenPopup, which any thread may call (the work is carried to the
// main thread through MainQueue and skipped when the popup is gone by then).

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <array>
#include <cstdint>
#include <vector>

#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyTextView.h"
#include "kit/PopupWindowDelegate.h"
#include "kit/WeakDelegate.h"

namespace kit {

class PopupWindow : public QObject {
    Q_OBJECT

public:
    static constexpr int kCells = 3;
    static constexpr int kWidth = 396;
    static constexpr int kHeight = 144;
    static constexpr int kFadeIntervalMs = 100;
    static constexpr int kFadeSteps = 9;
    static constexpr double kFadeStep = static_cast<double>(0.05f);
    static constexpr const char* kImageBackground = "Popup_bg.png";
    // Popup types: the middle frame is the first, the last, or neither.
    static constexpr int kTypeFirst = 0;
    static constexpr int kTypeLast = 2;

    explicit PopupWindow(QWidget* owner);
    ~PopupWindow() override;

    // Anchor and screen in y-up coordinates whose origin is the bottom-left corner of
    // `referenceScreenQt` (the primary screen when not given).
    void setDataScreenNumSelImagesType(const QPointF& anchor, const QRectF& screen, int64_t n,
                                       int64_t selected, const std::vector<QPixmap>& images,
                                       int type);
    void setDataScreenNumSelImagesType(const QPointF& anchor, const QRectF& screen, int64_t n,
                                       int64_t selected, const std::vector<QPixmap>& images,
                                       int type, const QRect& referenceScreenQt);
    void setPopdown() { startTimer(); }
    void hiddenPopup();
    void close();
    void changeSelectedFrame(int64_t frameNumber);
    void setSelectedFrame(int cell);

    void startTimer();
    void killTimer();
    void checkTimer();
    void mouseEntered();
    void mouseExited() { startTimer(); }
    // A press at a point of the background (top-left coordinates).
    void mouseDownAt(const QPointF& point);

    void setDelegate(PopupWindowDelegate* delegate) { delegate_.set(delegate); }
    PopupWindowDelegate* delegate() const { return delegate_.get(); }

    MyCustomPanelWithTitle* panel() const { return panel_; }
    MyCustomView* backgroundView() const { return view_bg; }
    MyCustomView* cell(int i) const { return cells_.at(static_cast<size_t>(i)); }
    MyTextView* label(int i) const { return labels_.at(static_cast<size_t>(i)); }
    int64_t cellNumber(int i) const { return _no.at(static_cast<size_t>(i)); }
    double alpha() const { return _Alpha; }
    bool isFading() const { return _timer.isActive(); }
    static QRectF cellFrame(int i);
    static QRectF labelFrame(int i);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hideNow();

    QPointer<MyCustomPanelWithTitle> panel_;  // owned by the owner window
    MyCustomView* view_bg = nullptr;
    std::array<MyCustomView*, kCells> cells_{};
    std::array<MyTextView*, kCells> labels_{};
    std::array<int64_t, kCells> _no{{-1, -1, -1}};
    QTimer _timer;
    int64_t _timerCount = 0;
    double _Alpha = 1.0;
    WeakDelegate<PopupWindowDelegate> delegate_;
};

}  // namespace kit
