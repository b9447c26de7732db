/*
 * Builds the title bar's controls from one layout table, places them for the current width and
 * turns clicks and pointer events into notifications. The constructor makes and wires the
 * controls, create() then lays them out and subscribes to project file changes, and the host sets
 * the delegate last. Everything posted goes through post(), which adds that delegate as the
 * object. The view itself changes no window: it announces the request and keeps its own record in
 * `fullscreen`.
 */
#include "shell/MyTitleView.h"

#include <QMouseEvent>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/ShellNotifications.h"

namespace shell {

// Row 0 is the design size of the bar; its width is the reference of the right-anchored rows.
const kit::MyLayoutItem tableDataTitle[10] = {
    {"", 0, 0, 800, 32, 0, 0, 0, 0},
    {"20x20.png", 2, 6, 20, 20, 0, 0, 0, 0},
    {"", 32, 0, 400, 32, 0, 0, 0, 0},
    {"", 387, 3, 120, 26, 0, 0, 0, 0},
    {"", 509, 3, 120, 26, 0, 0, 0, 0},
    {"", 631, 3, 60, 26, 0, 0, 0, 0},
    {"BT_SYS_Minimize.png", 696, 7, 26, 18, 0, 0, 0, 0},
    {"BT_SYS_Enlarge.png", 724, 7, 26, 18, 0, 0, 0, 0},
    {"BT_SYS_Recover.png", 724, 7, 26, 18, 0, 0, 0, 0},
    {"btn_close.png", 752, 7, 46, 18, 0, 0, 0, 0},
};

namespace {

// Indexes into tableDataTitle, so the order here must match the rows there. The Recover row
// supplies a picture only; changeLayout places the button by the full-screen row, which has the
// same rectangle.
enum Row {
    kRowBar,
    kRowIcon,
    kRowTitle,
    kRowMerge,
    kRowAccounts,
    kRowAbout,
    kRowMinimise,
    kRowFullScreen,
    kRowRecover,
    kRowClose,
};

QColor grey(double white) {
    return QColor::fromRgbF(white, white, white, 1.0);
}

}  // namespace

// The constructor alone neither places the controls nor listens for project files, so a view made
// without create() lacks both.
MyTitleView* MyTitleView::create(const QRectF& rect, QWidget* parent) {
    auto* view = new MyTitleView(parent);
    view->setFrame(QRectF(0, 0, rect.width(), rect.height()));
    auto& center = platform::NotificationCenter::defaultCenter();
    view->projectFileToken_ = center.addObserver(
        kit::MSG_ProjectFile, nullptr, [view](const platform::Notification& note) {
            // The dictionary is captured by value because the hop may run after the poster's own
            // copy is gone.
            kit::runOnMainThread(
                view, [info = note.userInfo](MyTitleView* self) { self->notifyProjectFile(info); });
        });
    return view;
}

MyTitleView::MyTitleView(QWidget* parent)
    : kit::MyViewController(parent),
      layout(kit::MyLayout::createCount(tableDataTitle, kTableRows)) {
    setObjectName("MyTitleView");
    // Made first, so the background lies beneath the controls: Qt stacks later siblings on top.
    view_bg = new kit::MyCustomView(this);
    btnIcon = new kit::MyButton(this);
    textTitle = new kit::MyTextView(this);
    btnMarge = new kit::MyTextBtn(this);
    btnSNS = new kit::MyTextBtn(this);
    btnAbout = new kit::MyTextBtn(this);
    btnMin = new kit::MyButton(this);
    btnMax = new kit::MyButton(this);
    btnClose = new kit::MyButton(this);
    view_bg->awakeFromNib();
    for (kit::MyButton* button : {btnIcon.data(), btnMin.data(), btnMax.data(), btnClose.data()}) {
        button->awakeFromNib();
    }
    for (kit::MyTextBtn* button : {btnMarge.data(), btnSNS.data(), btnAbout.data()}) {
        button->awakeFromNib();
    }
    // One table pairs each button with its handler. The view is the connection's context object,
    // so the links end with it.
    const struct {
        kit::SkinnedButtonBase* button;
        void (MyTitleView::*action)();
    } kActions[] = {
        {btnIcon, &MyTitleView::onBtnIcon},   {btnMarge, &MyTitleView::onBtnMerge},
        {btnSNS, &MyTitleView::onBtnSNS},     {btnAbout, &MyTitleView::onBtnAbout},
        {btnMin, &MyTitleView::onBtnMin},     {btnMax, &MyTitleView::onBtnMax},
        {btnClose, &MyTitleView::onBtnClose},
    };
    for (const auto& entry : kActions) {
        connect(entry.button, &QAbstractButton::clicked, this,
                [this, action = entry.action] { (this->*action)(); });
    }
    // Must follow the creation of the controls, as it uses their pointers unchecked.
    awakeFromNib();
}

void MyTitleView::awakeFromNib() {
    view_bg->loadImage(layout->getImageNeme(kRowBar));
    view_bg->setBGColor(grey(0.094));
    view_bg->show();

    btnIcon->loadImage(layout->getImageNeme(kRowIcon));
    btnIcon->setEnabled(true);

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    textTitle->setMyTextViewFontFontsizeColor(kProductName, fonts.getFontBold(), 14.0,
                                              QColor(Qt::white));
    textTitle->setAlim(0);
    textTitle->show();

    const struct {
        kit::MyTextBtn* button;
        const char* key;
    } kTextButtons[] = {
        {btnMarge, "STR_Merge"}, {btnSNS, "STR_SNS_Account"}, {btnAbout, "STR_About"}};
    for (const auto& entry : kTextButtons) {
        entry.button->setMyCtrlButtonFontFontsizeColor(
            kit::KitStrings::localized(entry.key), fonts.getFontRegular(), 12.0, QColor(Qt::white));
        entry.button->setColorMouseOver(QColor(Qt::black));
        entry.button->setColorBG(grey(40 / 255.0));
        entry.button->setColorBGMouseOver(grey(2.0 / 3.0));
        entry.button->setColorBGDisable(grey(1.0 / 3.0));
        entry.button->setEnabled(true);
    }

    const struct {
        kit::MyButton* button;
        int row;
    } kWindowButtons[] = {{btnMin, kRowMinimise}, {btnMax, kRowFullScreen}, {btnClose, kRowClose}};
    for (const auto& entry : kWindowButtons) {
        entry.button->loadImage(layout->getImageNeme(entry.row));
        entry.button->setEnabled(true);
    }
    // Matches the full-screen picture loaded just above; the two have to change together.
    fullscreen = false;
}

void MyTitleView::setFrame(const QRectF& frame) {
    setGeometry(kit::MyLayout::toWidgetRect(frame));
    changeLayout();
}

// Places every control for the present width, so it has to run after each change of geometry. The
// table stays untouched, which lets repeated calls start from the design values and not drift.
void MyTitleView::changeLayout() {
    const double width = this->width();
    const double reference = layout->getFrameRect(kRowBar).width();
    view_bg->setFrame(QRectF(0, 0, width, height()));
    btnIcon->setFrame(layout->getFrameRect(kRowIcon));
    // Right-anchored controls keep the design's distance from the right edge.
    auto anchored = [&](int row) {
        // In a bar 1000 wide with a reference of 800, the close button at x 752 moves to 1000 -
        // (800 - 752) = 952; its right edge is then 998, still 2 short of the bar's end.
        QRectF frame = layout->getFrameRect(row);
        frame.moveLeft(width - (reference - frame.x()));
        return frame;
    };
    const QRectF merge = anchored(kRowMerge);
    btnMarge->setFrame(merge);
    btnSNS->setFrame(anchored(kRowAccounts));
    btnAbout->setFrame(anchored(kRowAbout));
    btnMin->setFrame(anchored(kRowMinimise));
    btnMax->setFrame(anchored(kRowFullScreen));
    btnClose->setFrame(anchored(kRowClose));
    const QRectF title = layout->getFrameRect(kRowTitle);
    // The title stretches to 5 short of the Merge button, whatever width its row gives. At width
    // 1000, Merge starts at 587, so the title gets 587 - 32 - 5 = 550.
    textTitle->setFrame(QRectF(title.x(), title.y(), merge.x() - title.x() - 5, title.height()));
    view_bg->update();
}

// A missing key or a value that is not a string brings back the bare product name, which is how a
// closed project can be shown.
void MyTitleView::notifyProjectFile(const platform::Dictionary& userInfo) {
    const platform::Value* name = userInfo.find(kit::kKeyProjectFile);
    if (name != nullptr && name->type() == platform::Value::Type::String) {
        // Both strings go into a single arg call, so a file name that itself contains "%1" is not
        // substituted again.
        textTitle->setMyTextViewText(QString("%1 - %2").arg(
            QString::fromUtf8(kProductName), QString::fromStdString(name->toString())));
    } else {
        textTitle->setMyTextViewText(kProductName);
    }
}

void MyTitleView::onBtnMerge() {
    post(kit::MSG_OpenMarge);
}

void MyTitleView::onBtnSNS() {
    post(kit::MSG_OpenSNSSetting);
}

void MyTitleView::onBtnAbout() {
    post(kit::MSG_OpenAbout);
}

void MyTitleView::onBtnMin() {
    // Minimising also ends the full-screen record, and the picture returns to the enlarge one
    // before the notification goes out.
    if (fullscreen) {
        btnMax->loadImage(layout->getImageNeme(kRowFullScreen));
        fullscreen = false;
    }
    post(kit::MSG_WindowHide);
    btnMin->setBgState(0);
}

void MyTitleView::onBtnMax() {
    // The same message is posted for entering and leaving full screen and carries no direction.
    // The record flips only after the post, so a receiver that reads it during the post finds the
    // old state.
    post(kit::MSG_WindowFull);
    // Chosen by the old state: from false the button gets the recover picture, from true the
    // enlarge one.
    btnMax->loadImage(layout->getImageNeme(fullscreen ? kRowFullScreen : kRowRecover));
    fullscreen = !fullscreen;
    btnMax->setBgState(0);
}

void MyTitleView::onBtnClose() {
    post(kit::MSG_WindowClose);
}

void MyTitleView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        kit::MyViewController::mousePressEvent(event);
        return;
    }
    event->accept();
    post(kit::MSG_MouseDownTitleBar, kit::posInfo());
}

// Qt sends the second press here in place of mousePressEvent, so a double click posts one title
// bar press, from its first click. The left button must not reach QWidget's default handler, which
// would call mousePressEvent and post another.
void MyTitleView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        kit::MyViewController::mouseDoubleClickEvent(event);
        return;
    }
    // The second click of a double click is the full-screen button, and nothing else.
    event->accept();
    onBtnMax();
}

void MyTitleView::mouseMoveEvent(QMouseEvent* event) {
    // Tests the held buttons, since button() is always NoButton for a move. Each move with the
    // left one down posts a drag, and the base class gets the event either way.
    if (event->buttons() & Qt::LeftButton) {
        post(kit::MSG_MouseDragged, kit::posInfo());
    }
    kit::MyViewController::mouseMoveEvent(event);
}

// The object is null when no delegate is set or the host is already destroyed.
void MyTitleView::post(std::string_view name, const platform::Dictionary& info) {
    platform::NotificationCenter::defaultCenter().post(name, delegate.data(), info);
}

}  // namespace shell
