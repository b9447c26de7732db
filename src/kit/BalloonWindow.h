#pragma once
// The balloon menu: a small frameless window hanging below a page's tool button with up to
// twelve picture buttons and their titles, on one of eight fixed backgrounds. It reports the
// pressed item's tag to its delegate and never closes itself on a press. Full-screen posts
// toggle whether `close` closes the window or only hides it. Main thread only.

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <array>
#include <vector>

#include "kit/BalloonButtonData.h"
#include "kit/BalloonLayout.h"
#include "kit/BalloonWindowDelegate.h"
#include "kit/FullScreenFlag.h"
#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyTextView.h"
#include "kit/WeakDelegate.h"

namespace kit {

class BalloonWindow : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kDoubleClickLine = "BalloonWindow::onButtonDoubleClick";

    // The window is a tool window of the owner (the main window).
    explicit BalloonWindow(QWidget* owner);
    ~BalloonWindow() override;

    // Shows the list under the anchor, inside the screen rectangle; both in y-up coordinates
    // whose origin is the bottom-left corner of `referenceScreenQt` (Qt global coordinates).
    void setListPosScreenList(int mode, const QPointF& anchor, const QRectF& screen,
                              const std::vector<BalloonButtonData>& list);
    void setListPosScreenList(int mode, const QPointF& anchor, const QRectF& screen,
                              const std::vector<BalloonButtonData>& list,
                              const QRect& referenceScreenQt);
    void close();
    void hiddenBalloon();
    int getBalloonMode() const { return modeBalloon; }
    bool isVisible() const { return _isVisible; }
    void setIsVisible(bool on) { _isVisible = on; }
    bool isFullscreen() const { return fullscreen.isOn(); }
    int layoutInUse() const { return bgType; }

    void setDelegate(BalloonWindowDelegate* delegate) { delegate_.set(delegate); }
    BalloonWindowDelegate* delegate() const { return delegate_.get(); }

    MyCustomPanelWithTitle* panel() const { return panel_; }
    MyCustomView* backgroundView() const { return view_bg; }
    MyButton* button(int i) const { return buttons_.at(static_cast<size_t>(i)); }
    MyTextView* title(int i) const { return titles_.at(static_cast<size_t>(i)); }

    void onButton(MyButton* sender);
    void onButtonDoubleClick();
    void msgFull();

private:
    MyCustomPanelWithTitle* panel_ = nullptr;
    MyCustomView* view_bg = nullptr;
    std::array<MyButton*, BalloonLayout::kMaxSlots> buttons_{};
    std::array<MyTextView*, BalloonLayout::kMaxSlots> titles_{};
    bool _isVisible = false;
    FullScreenFlag fullscreen;
    int modeBalloon = 0;
    int bgType = 0;
    WeakDelegate<BalloonWindowDelegate> delegate_;
};

}  // namespace kit
