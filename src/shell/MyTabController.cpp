/*
 * Builds the tab bar from a layout table, keeps the selection and decides which tab follows the
 * pointer. A click, or a playback notification, goes through onBtnTAB, which shows the selection
 * and then posts the change for the rest of the shell. Moves, leaves and presses all feed
 * trackPointer, which sends the tabs their exit, enter and move steps and keeps the focus holder.
 * Stacking order matters throughout: neighbouring tabs overlap, and the raised one is drawn last
 * and entered last.
 */
#include "shell/MyTabController.h"

#include <QEvent>
#include <QMouseEvent>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/ShellNotifications.h"
#include "shell/BarGeometry.h"

namespace shell {

// Consecutive tabs are 224 wide and 208 apart: each overlaps its neighbour by 16 points.
const kit::MyLayoutItem tableDataTAB[7] = {
    {"", 0, 0, 800, 28, 0, 0, 0, 0},
    {"PT_TAB_LEFT.png", 0, 0, 224, 28, 0, 0, 0, 0},
    {"PT_TAB_MID_NonSelect.png", 208, 0, 224, 28, 0, 0, 0, 0},
    {"PT_TAB_MID_NonSelect.png", 416, 0, 224, 28, 0, 0, 0, 0},
    {"PT_TAB_MID_NonSelect.png", 624, 0, 224, 28, 0, 0, 0, 0},
    {"btn_PrevTAB.png", 514, 8, 9, 14, 0, 0, 0, 0},
    {"btn_NextTAB.png", 528, 8, 9, 14, 0, 0, 0, 0},
};

namespace {

// These values index tableDataTAB, so both must keep the same order. Row 0 is the background,
// which puts a tab's row one above its tab index: the first tab is row 1 but index 0.
enum Row { kRowBackground, kRowTab1, kRowTab2, kRowTab3, kRowTab4, kRowPrevious, kRowNext };

// The right and bottom edges are excluded and fractions are kept: a tab at 208 with width 224
// covers x from 208 up to, but not including, 432.
bool insideRect(const QRect& rect, const QPointF& pos) {
    return pos.x() >= rect.x() && pos.x() < rect.x() + rect.width() && pos.y() >= rect.y() &&
           pos.y() < rect.y() + rect.height();
}

}  // namespace

MyTabController* MyTabController::create(const QRectF& rect, QWidget* parent) {
    auto* controller = new MyTabController(parent);
    controller->setFrame(rect);
    return controller;
}

MyTabController::MyTabController(QWidget* parent)
    : kit::MyViewController(parent), layout(kit::MyLayout::createCount(tableDataTAB, kTableRows)) {
    setObjectName("MyTabController");
    setMouseTracking(true);
    // Made before the tabs and arrows, since Qt stacks later children above earlier ones and the
    // background must lie underneath.
    view_bg = new kit::MyCustomView(this);
    // Made right to left, so that before the first selection each tab covers its right
    // neighbour's overlap.
    btn_Tab4 = new MyTabBtn(this);
    btn_Tab3 = new MyTabBtn(this);
    btn_Tab2 = new MyTabBtn(this);
    btn_Tab1 = new MyTabBtn(this);
    btn_Previouse = new kit::MyButton(this);
    btn_Next = new kit::MyButton(this);
    view_bg->awakeFromNib();
    // Qt drops a move without a button at the first widget that does not track; the children
    // track and leave the move unhandled, so it reaches the bar.
    view_bg->setMouseTracking(true);
    btn_Previouse->awakeFromNib();
    btn_Next->awakeFromNib();
    for (MyTabBtn* tab : tabs()) {
        // The filter sees a press before the tab's own handler does, which lets the bar update the
        // tab's enter state in time.
        tab->installEventFilter(this);
        connect(tab, &QAbstractButton::clicked, this, [this, tab] { onBtnTAB(tab); });
    }
    awakeFromNib();
}

// Runs at the end of the constructor, because it uses the children made there. The first tab is
// selected without posting a change and without being raised.
void MyTabController::awakeFromNib() {
    disableTab = false;
    view_bg->loadImage(layout->getImageNeme(kRowBackground));
    view_bg->setFrame(layout->getFrameRect(kRowBackground));
    view_bg->setBGColor(QColor::fromRgbF(24 / 255.0, 24 / 255.0, 24 / 255.0, 1.0));
    view_bg->show();
    setNormalTab();
    // Has to follow setNormalTab, which enables each tab and thereby resets its state to normal.
    btn_Tab1->setBgState(MyTabBtn::kStateSelected);
    // The links must match the order on screen, as pointerMoved hands the focus along them; the
    // null at either end means there is nobody to hand over to.
    btn_Tab1->setButtonPrevNext(nullptr, btn_Tab2);
    btn_Tab2->setButtonPrevNext(btn_Tab1, btn_Tab3);
    btn_Tab3->setButtonPrevNext(btn_Tab2, btn_Tab4);
    btn_Tab4->setButtonPrevNext(btn_Tab3, nullptr);
    const struct {
        kit::MyButton* button;
        int row;
    } kArrows[] = {{btn_Previouse, kRowPrevious}, {btn_Next, kRowNext}};
    for (const auto& arrow : kArrows) {
        arrow.button->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(arrow.row), "", "",
                                                          0.0, QColor(Qt::white));
        arrow.button->setFrame(layout->getFrameRect(arrow.row));
        arrow.button->setEnabled(true);
    }
    changeLayout();

    // The handlers change widgets, so each one passes its work through runOnMainThread and does
    // nothing directly in the callback.
    auto& center = platform::NotificationCenter::defaultCenter();
    connectedToken_ = center.addObserver(
        kit::MSG_MyWiFiConnected, nullptr, [this](const platform::Notification&) {
            kit::runOnMainThread(this, [](MyTabController* self) { self->wifiConnected(); });
        });
    disconnectedToken_ = center.addObserver(
        kit::MSG_MyWiFiDisConnected, nullptr, [this](const platform::Notification&) {
            kit::runOnMainThread(this, [](MyTabController* self) { self->wifiDisConnected(); });
        });
    playbackToken_ =
        center.addObserver(kit::MSG_MyTABPlayback, nullptr, [this](const platform::Notification&) {
            kit::runOnMainThread(this, [](MyTabController* self) { self->msgTabPlayback(); });
        });
}

// Only the x and the size of the rectangle are used; its y has no effect. The layout follows the
// geometry because the background takes its width from the bar.
void MyTabController::setFrame(const QRectF& rect) {
    setGeometry(contentAtTopEdge(rect.x(), kBarHeight, rect.size()));
    changeLayout();
}

// Only the background stretches with the bar; the tabs stay at their table positions at any width.
// The fourth tab and both arrows are hidden again on each call, so showing one elsewhere lasts
// only until the next layout.
void MyTabController::changeLayout() {
    view_bg->setFrame(QRectF(0, 0, width(), kBarHeight));
    btn_Tab1->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(kRowTab1)));
    btn_Tab2->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(kRowTab2)));
    btn_Tab3->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(kRowTab3)));
    btn_Tab3->show();
    btn_Tab4->hide();
    btn_Previouse->hide();
    btn_Next->hide();
    update();
}

// Also called for a playback request, so disableTab blocks that as well as clicks. A press on the
// selected tab never gets here, but a playback request does and posts again even when the first
// tab is already selected.
void MyTabController::onBtnTAB(QObject* sender) {
    if (disableTab) {
        return;
    }
    // Stays at kTabNone when the sender is not one of the tabs, and is posted as such.
    int index = kit::kTabNone;
    const auto all = tabs();
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        if (all[i] == sender) {
            index = i;
        }
    }
    // The new selection is on screen before the notification goes out, so observers find the bar
    // already changed.
    showSelected(index);
    if (auto* widget = qobject_cast<QWidget*>(sender)) {
        widget->raise();
    }
    platform::Dictionary info;
    info.set(kit::kKeyTAB, index);
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyChangedTAB, this, info);
}

// Changes the look only and posts nothing. An index outside 0 to 3 leaves no tab selected.
void MyTabController::showSelected(int index) {
    const auto all = tabs();
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        all[i]->setBgState(i == index ? MyTabBtn::kStateSelected : MyTabBtn::kStateNormal);
    }
    if (index >= 0 && index < static_cast<int>(all.size())) {
        // Brings the tab's 16-point overlaps above its neighbours. Raising also moves it to the
        // end of children(), the order trackPointer works in.
        all[index]->raise();
    }
}

// The index is a layout row, not a tab index. The tab ends in the normal or disabled state, so an
// earlier selection is lost.
void MyTabController::setTabSettingIndexStrFontFontsizeColorColorMouseOverEnabledIconIconsize(
    MyTabBtn* button, int index, const QString& title, const QString& fontName, double fontSize,
    const QColor& colour, const std::optional<QColor>& colourOver, bool enabled,
    const QString& iconName, const QSizeF& iconSize) {
    button->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(index), title, fontName,
                                                fontSize, colour);
    button->setColorMouseOver(colourOver);
    button->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(index)));
    button->setEnabled(enabled);
    if (iconName.isEmpty()) {
        button->deleteIcon();
    } else {
        button->loadIconSize(iconName, iconSize);
    }
}

void MyTabController::setNormalTab() {
    const QString font = kit::MyFont::sharedMyFont().getFontRegular();
    const QColor grey = QColor::fromRgbF(0.5, 0.5, 0.5, 1.0);
    const QColor white(Qt::white);
    const struct {
        MyTabBtn* button;
        int row;
        QString title;
        QString icon;
    } kTabs[] = {
        {btn_Tab1, kRowTab1, kit::KitStrings::localized("STR_Playback"), ""},
        {btn_Tab2, kRowTab2, kit::KitStrings::localized("STR_WiFi_Control"),
         "PT_TAB_WiFiConnected.png"},
        {btn_Tab3, kRowTab3, kit::KitStrings::localized("STR_STITCH"), ""},
        {btn_Tab4, kRowTab4, "Creat a Video", ""},
    };
    for (const auto& tab : kTabs) {
        // The size is that of one icon row, not of the strip: with 19 by 17, icon state 1 is drawn
        // from y 17 of the image. Only the second tab has an icon.
        setTabSettingIndexStrFontFontsizeColorColorMouseOverEnabledIconIconsize(
            tab.button, tab.row, tab.title, font, 12.0, grey, white, true, tab.icon,
            tab.icon.isEmpty() ? QSizeF() : QSizeF(19, 17));
    }
}

// Picks another row of the icon strip; the tab's selection and hover stay as they are.
void MyTabController::wifiConnected() {
    btn_Tab2->setICONState(1);
}

void MyTabController::wifiDisConnected() {
    btn_Tab2->setICONState(0);
}

void MyTabController::msgTabPlayback() {
    onBtnTAB(btn_Tab1);
}

// The position in this array is the tab index posted under kKeyTAB, so reordering it changes what
// observers receive.
std::array<MyTabBtn*, 4> MyTabController::tabs() const {
    return {btn_Tab1, btn_Tab2, btn_Tab3, btn_Tab4};
}

// Takes a position in the bar, or none when the pointer has left it, which makes each entered tab
// exit. Exits run before enters, because an exit clears the focus and would otherwise wipe out the
// one just given to a newly entered tab.
void MyTabController::trackPointer(const std::optional<QPointF>& pos) {
    // Children in drawing order, bottom first: of two tabs entered at once the top one ends
    // with the focus.
    std::vector<MyTabBtn*> ordered;
    for (QObject* child : children()) {
        if (auto* tab = qobject_cast<MyTabBtn*>(child)) {
            ordered.push_back(tab);
        }
    }
    // A hidden tab never counts as inside, so one hidden under the pointer gets its exit on the
    // next call.
    auto inside = [&](MyTabBtn* tab) {
        return pos && !tab->isHidden() && insideRect(tab->geometry(), *pos);
    };
    for (MyTabBtn* tab : ordered) {
        if (tab->isMouseInside() && !inside(tab)) {
            tab->pointerExited();
            movesDelivered_ = false;
            focusTab_ = nullptr;
        }
    }
    for (MyTabBtn* tab : ordered) {
        if (!tab->isMouseInside() && inside(tab)) {
            // Tabs expect positions relative to themselves: x 216 in the bar is x 8 in the second
            // tab, which starts at 208.
            tab->pointerEntered(*pos - QPointF(tab->pos()));
            movesDelivered_ = true;
            focusTab_ = tab;
        }
    }
    if (!pos || !movesDelivered_ || !focusTab_) {
        return;
    }
    // In the overlap the skin decides: at x 216 with the second tab holding the focus and
    // transparent there, its left half offers the first tab, which takes over. There is at most
    // one hand-over per call, and it sends no enter step, so minout is unchanged.
    if (MyTabBtn* next = focusTab_->pointerMoved(*pos - QPointF(focusTab_->pos()))) {
        focusTab_ = next;
        next->tookFocus();
    }
}

void MyTabController::mouseMoveEvent(QMouseEvent* event) {
    // A held button belongs to a tab's press tracking.
    if (event->buttons() == Qt::NoButton) {
        // For a move passed up from a child, Qt has already mapped the position to the bar.
        trackPointer(event->position());
    }
    kit::MyViewController::mouseMoveEvent(event);
}

void MyTabController::leaveEvent(QEvent* event) {
    // Qt sends no leave when the pointer passes from the bar onto one of its children, so this
    // means it is off the whole bar.
    trackPointer(std::nullopt);
    kit::MyViewController::leaveEvent(event);
}

// A tab ignores a press while its minout is 0, which would lose a click made before any move
// reached the bar. Double clicks are included because the tab treats them as presses. The event
// itself still goes on to the tab.
bool MyTabController::eventFilter(QObject* watched, QEvent* event) {
    // A press finds the tabs' enter and exit up to date.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (auto* tab = qobject_cast<MyTabBtn*>(watched)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The event's position is relative to the tab, so the tab's own offset is added to get
            // the bar position.
            trackPointer(mouse->position() + QPointF(tab->pos()));
        }
    }
    return kit::MyViewController::eventFilter(watched, event);
}

}  // namespace shell
