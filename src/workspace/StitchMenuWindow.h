#pragma once
// The Stitch page's File menu: a floating panel of five buttons hanging below the page's File
// button. It reports the chosen command's tag to the page, which runs it and closes the menu. In
// full screen closing only hides the window. Main thread only.

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <array>
#include <memory>

#include "kit/FullScreenFlag.h"
#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/WeakDelegate.h"
#include "workspace/StitchMenuWindowDelegate.h"

namespace workspace {

extern const kit::MyLayoutItem tableDataStitchMenu[6];

class StitchMenuWindow : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 6;
    static constexpr int kButtons = 5;
    static constexpr double kAnchorOffsetPt = 25.0;
    static constexpr int kTitleOffsetPt = 20;

    explicit StitchMenuWindow(QWidget* owner);
    ~StitchMenuWindow() override;

    // Anchor and visible screen frame in y-up coordinates whose origin is the bottom-left corner
    // of `referenceScreenQt` (the primary screen when not given).
    void setPositionScreen(const QPointF& anchor, const QRectF& screen);
    void setPositionScreen(const QPointF& anchor, const QRectF& screen,
                           const QRect& referenceScreenQt);
    void close();
    bool isVisible() const { return _isVisible; }
    void setIsVisible(bool on) { _isVisible = on; }
    bool isFullscreen() const { return _fullscreen.isOn(); }
    void msgFull() { _fullscreen.toggle(); }

    void setDelegate(StitchMenuWindowDelegate* delegate) { delegate_.set(delegate); }
    StitchMenuWindowDelegate* delegate() const { return delegate_.get(); }
    void onButton(kit::MyButton* sender);

    kit::MyCustomPanelWithTitle* panel() const { return _panel; }
    kit::MyCustomView* backgroundView() const { return view_bg; }
    kit::MyButton* button(int i) const { return buttons_.at(static_cast<size_t>(i)); }

private:
    std::unique_ptr<kit::MyLayout> layout;
    kit::MyCustomPanelWithTitle* _panel = nullptr;
    kit::MyCustomView* view_bg = nullptr;
    std::array<kit::MyButton*, kButtons> buttons_{};
    bool _isVisible = false;
    kit::FullScreenFlag _fullscreen;
    kit::WeakDelegate<StitchMenuWindowDelegate> delegate_;
};

}  // namespace workspace
