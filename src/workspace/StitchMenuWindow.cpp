/*
 * Builds one 180 by 130 panel up front, keeps it out of sight, and places it near an anchor point
 * on request. The constructor fills the panel from the layout table and wires the clicks to
 * onButton, which passes the button's tag to the delegate and leaves the menu open.
 * setPositionScreen and close update _isVisible along with the panel.
 */
#include "workspace/StitchMenuWindow.h"

#include "kit/KitStrings.h"
#include "kit/MenuPanel.h"
#include "kit/MenuPlacement.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"

namespace workspace {

// clang-format off
const kit::MyLayoutItem tableDataStitchMenu[6] = {
    {"", 0, 0, 180, 130, 0, 0, 0, 0},
    {"PT_MENU_Layer2.png", 0, 0, 180, 26, 0, 0, 0, 0},
    {"PT_MENU_Layer2.png", 0, 26, 180, 26, 0, 0, 0, 0},
    {"PT_MENU_Layer2.png", 0, 52, 180, 26, 0, 0, 0, 0},
    {"PT_MENU_Layer2.png", 0, 78, 180, 26, 0, 0, 0, 0},
    {"PT_MENU_Layer2.png", 0, 104, 180, 26, 0, 0, 0, 0},
};
// clang-format on

namespace {

constexpr double kFontSize = 12.0;
constexpr const char* kTitleKeys[StitchMenuWindow::kButtons] = {
    "STR_Open_Files", "STR_Open_Project", "STR_Save_Project", "STR_Save_Project_as", "STR_Exit"};

}  // namespace

StitchMenuWindow::StitchMenuWindow(QWidget* owner)
    : layout(kit::MyLayout::createCount(tableDataStitchMenu, kTableRows)) {
    _panel = new kit::MyCustomPanelWithTitle(owner, Qt::Tool | Qt::FramelessWindowHint);
    _panel->setObjectName("StitchMenuWindow");
    view_bg = new kit::MyCustomView(_panel);
    view_bg->setFrame(layout->getFrameRect(0));
    view_bg->hide();
    // The panel stays fully transparent until setPositionScreen raises the opacity to 1.
    _panel->setWindowOpacity(0.0);
    kit::hideMenuOnDeactivation(_panel);
    kit::closeMenuOnEscape(_panel, this, [this] { close(); });
    const QString regular = kit::MyFont::sharedMyFont().getFontRegular();
    // Table row 0 is the background, so button i takes row i + 1: i = 2 gets STR_Save_Project, the
    // row at y = 52 and tag 2.
    for (int i = 0; i < kButtons; ++i) {
        auto* b = new kit::MyButton(view_bg);
        b->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(i + 1),
                                               kit::KitStrings::localized(kTitleKeys[i]), regular,
                                               kFontSize, Qt::white);
        b->setColorMouseOver(QColor(Qt::white));
        b->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        b->setOffSetX(kTitleOffsetPt);
        // The delegate receives this index as the command number, so the order of kTitleKeys must
        // stay in step with the numbering in StitchMenuWindowDelegate.
        b->setProperty("tag", i);
        b->setFrame(layout->getFrameRect(i + 1));
        b->setEnabled(true);
        connect(b, &QAbstractButton::clicked, this, [this, b] { onButton(b); });
        buttons_[static_cast<size_t>(i)] = b;
    }
}

StitchMenuWindow::~StitchMenuWindow() = default;

void StitchMenuWindow::setPositionScreen(const QPointF& anchor, const QRectF& screen) {
    setPositionScreen(anchor, screen, kit::primaryScreenQt());
}

void StitchMenuWindow::setPositionScreen(const QPointF& anchor, const QRectF& screen,
                                         const QRect& referenceScreenQt) {
    // The size comes from table row 0 through view_bg, so changing that row also moves the placed
    // frame.
    const QRectF frame = kit::balloonFrame(anchor, view_bg->size(), kAnchorOffsetPt, screen);
    _panel->setWindowOpacity(1.0);
    _panel->show();
    _panel->setGeometry(kit::qtRectFromYUp(frame, referenceScreenQt));
    view_bg->show();
    view_bg->update();
    _isVisible = true;
}

void StitchMenuWindow::close() {
    kit::closeMenuPanel(_panel, view_bg, _fullscreen.isOn());
    _isVisible = false;
}

void StitchMenuWindow::onButton(kit::MyButton* sender) {
    // When get() gives null, the click has no effect.
    if (StitchMenuWindowDelegate* d = delegate_.get()) {
        d->clickedButtonInMenu(sender->property("tag").toInt());
    }
}

}  // namespace workspace
