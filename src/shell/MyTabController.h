#pragma once
// The tab bar's controls: the background, the three mode tabs (a fourth tab and two arrows that
// the layout always hides), tab selection with its "MyChangedTAB" report, the camera icon of the
// Wi-Fi tab, the Playback request and the refusal of tab changes. It follows the pointer over
// the whole bar: each tab gets the enter and exit of its rectangle, and the moves go to the tab
// that holds the bar's focus, which may hand it to a neighbour. Main thread only; notifications
// posted elsewhere are handled on the main thread.

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyViewController.h"
#include "platform/NotificationCenter.h"
#include "shell/MyTabBtn.h"

namespace shell {

extern const kit::MyLayoutItem tableDataTAB[7];

class MyTabController : public kit::MyViewController {
    Q_OBJECT

public:
    static constexpr int kTableRows = 7;
    static constexpr double kBarHeight = 28.0;

    // A controller with its controls set up, placed by setFrame.
    static MyTabController* create(const QRectF& rect, QWidget* parent);
    explicit MyTabController(QWidget* parent);

    // The rectangle is the bar's; the controller keeps row 0's height at the bar's top edge.
    void setFrame(const QRectF& rect);
    void changeLayout();
    void disableTabChange(bool disable) { disableTab = disable; }
    // The tabs' action (and the Playback request's): select the sender and report it.
    void onBtnTAB(QObject* sender);
    // Shows that tab selected (none for another index) and reports nothing: the shell's own
    // word on which page is in front.
    void showSelected(int index);
    void setTabSettingIndexStrFontFontsizeColorColorMouseOverEnabledIconIconsize(
        MyTabBtn* button, int index, const QString& title, const QString& fontName, double fontSize,
        const QColor& colour, const std::optional<QColor>& colourOver, bool enabled,
        const QString& iconName, const QSizeF& iconSize);
    void setNormalTab();

    // The tab that receives the pointer's moves; null when none.
    MyTabBtn* focusTab() const { return focusTab_; }

    std::unique_ptr<kit::MyLayout> layout;
    bool disableTab = false;
    QPointer<kit::MyCustomView> view_bg;
    QPointer<MyTabBtn> btn_Tab1;
    QPointer<MyTabBtn> btn_Tab2;
    QPointer<MyTabBtn> btn_Tab3;
    QPointer<MyTabBtn> btn_Tab4;
    QPointer<kit::MyButton> btn_Previouse;
    QPointer<kit::MyButton> btn_Next;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void awakeFromNib();
    void wifiConnected();
    void wifiDisConnected();
    void msgTabPlayback();
    std::array<MyTabBtn*, 4> tabs() const;
    // Enter and exit of each tab's rectangle, then the move for the focus holder; no position
    // means the pointer left the bar.
    void trackPointer(const std::optional<QPointF>& pos);

    QPointer<MyTabBtn> focusTab_;
    bool movesDelivered_ = false;  // the bar passes moves on (between an enter and an exit)

    platform::NotificationCenter::Token connectedToken_;
    platform::NotificationCenter::Token disconnectedToken_;
    platform::NotificationCenter::Token playbackToken_;
};

}  // namespace shell
