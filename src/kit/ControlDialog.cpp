/*
 * Runs the floating control panel: eight captioned buttons, a panning slider and a close button
 * over one background picture. The constructor only makes the widgets; the first showWindow
 * places, labels and connects them. Slider moves and arrow keys both end in reportSpeed, which
 * tells the delegate, sets the player's rolling value and rewrites the percentage. Opening a file
 * and pressing calibration return the slider to 0 by the same path. Code moves the slider through
 * setSliderQuietly, so that its own changes do not come back as user moves.
 */
#include "kit/ControlDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace kit {

// clang-format off
const MyLayoutItem tableDataControl[14] = {
    {"BG_CBOX_ControlDlg.png", 0, 0, 318, 162, 0, 0, 0, 0},
    {"", 0, 2, 318, 22, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 78, 56, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 78, 30, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 10, 56, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 146, 56, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 78, 82, 66, 24, 0, 0, 0, 0},
    {"", 15, 105, 200, 24, 0, 0, 0, 0},
    {"", 10, 121, 200, 34, 0, 0, 0, 0},
    {"", 200, 121, 50, 24, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 224, 56, 84, 24, 0, 0, 0, 0},
    {"BT_CBOX_24x24.png", 224, 82, 24, 24, 0, 0, 0, 0},
    {"BT_CBOX_24x24.png", 250, 82, 24, 24, 0, 0, 0, 0},
    {"BT_CMN_Close.png", 298, 10, 8, 8, 0, 0, 0, 0},
};
// clang-format on

const int64_t limitContSldData[3] = {-100, 100, 2};

namespace {

constexpr double kFontSize = 12.0;

QString percentText(int value) {
    return QString::number(value) + "%";
}

}  // namespace

ControlDialog::ControlDialog(std::shared_ptr<media::MyAVPlayer> p, const QRect& frame,
                             QWidget* owner)
    : player(std::move(p)),
      rectMain(frame),
      layout(MyLayout::createCount(tableDataControl, kTableRows)) {
    panel_ = new MyCustomPanelWithTitle(owner, Qt::Tool | Qt::FramelessWindowHint);
    panel_->setObjectName("ControlDialog");
    panel_->setFocusPolicy(Qt::StrongFocus);
    view_bg = new MyCustomView(panel_);
    text_Control = new MyTextView(view_bg);
    btn_center = new MyButton(view_bg);
    btn_up = new MyButton(view_bg);
    btn_left = new MyButton(view_bg);
    btn_right = new MyButton(view_bg);
    btn_down = new MyButton(view_bg);
    btn_calibration = new MyButton(view_bg);
    btn_plus = new MyButton(view_bg);
    btn_minus = new MyButton(view_bg);
    btn_close = new MyButton(view_bg);
    text_scroll = new MyTextView(view_bg);
    sld_scroll = new QSlider(Qt::Horizontal, view_bg);
    text_scroll_val = new MyTextView(view_bg);
}

ControlDialog::~ControlDialog() = default;

// The size comes from the background row, 318 x 162, so changing that row also changes where the
// panel is placed.
QPoint ControlDialog::panelPosition(const QRect& owner, const QRect& screen) {
    return floatingPanelPosition(
        owner, QSize(tableDataControl[0].width, tableDataControl[0].height), screen);
}

MyButton* ControlDialog::button(Row row) const {
    switch (row) {
        case kRowCenter:
            return btn_center;
        case kRowUp:
            return btn_up;
        case kRowLeft:
            return btn_left;
        case kRowRight:
            return btn_right;
        case kRowDown:
            return btn_down;
        case kRowCalibration:
            return btn_calibration;
        case kRowPlus:
            return btn_plus;
        case kRowMinus:
            return btn_minus;
        case kRowClose:
            return btn_close;
        // Rows that are not buttons, such as the background, title and slider, give null, so
        // callers must be ready for it.
        default:
            return nullptr;
    }
}

void ControlDialog::showWindow() {
    if (!loaded_) {
        // Set before loading, so the connections, the observer and the event filter are installed
        // just once; later calls only show the panel again.
        loaded_ = true;
        awakeFromNib();
    }
    panel_->show();
}

void ControlDialog::awakeFromNib() {
    openToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerOpen, nullptr, [this](const platform::Notification&) {
            // The hop puts the work of fileOpen, which changes widgets, on the main thread.
            runOnMainThread(this, [](ControlDialog* self) { self->fileOpen(); });
        });

    const QScreen* screen = QGuiApplication::screenAt(rectMain.center());
    // screenAt gives null when the centre of the main frame lies on no screen; the primary screen
    // then stands in.
    const QRect screenRect = screen != nullptr ? screen->geometry() : primaryScreenQt();
    const QRectF bgFrame = layout->getFrameRect(kRowBackground);
    const QPoint origin = panelPosition(rectMain, screenRect);

    const QString regular = MyFont::sharedMyFont().getFontRegular();
    view_bg->setFrame(bgFrame);
    view_bg->loadImage(layout->getImageNeme(kRowBackground));
    text_Control->setMyTextViewFontFontsizeColor(KitStrings::localized("STR_Control_Area"), regular,
                                                 kFontSize, Qt::white);
    text_Control->setAlim(1);
    text_Control->setFrame(layout->getFrameRect(kRowTitle));

    // One row ties a button to its layout row, caption and handler. The close button is set up
    // separately because it has a picture and no caption.
    const struct {
        MyButton* button;
        Row row;
        QString title;
        void (ControlDialog::*action)();
    } kButtons[] = {
        {btn_center, kRowCenter, KitStrings::localized("STR_Center"), &ControlDialog::onBtnCenter},
        {btn_up, kRowUp, KitStrings::localized("STR_Up_Control_Area"), &ControlDialog::onBtnUp},
        {btn_left, kRowLeft, KitStrings::localized("STR_Left"), &ControlDialog::onBtnLeft},
        {btn_right, kRowRight, KitStrings::localized("STR_Right"), &ControlDialog::onBtnRight},
        {btn_down, kRowDown, KitStrings::localized("STR_Down_Control_Area"),
         &ControlDialog::onBtnDown},
        {btn_calibration, kRowCalibration, KitStrings::localized("STR_Calibration"),
         &ControlDialog::onBtnCalibration},
        {btn_plus, kRowPlus, "+", &ControlDialog::onBtnPlus},
        {btn_minus, kRowMinus, "-", &ControlDialog::onBtnMinus},
    };
    for (const auto& b : kButtons) {
        b.button->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(b.row), b.title, regular,
                                                      kFontSize, Qt::white);
        b.button->setColorMouseOver(QColor(Qt::white));
        b.button->setFrame(layout->getFrameRect(b.row));
        b.button->setEnabled(true);
        // Without this a click could move the keyboard focus to the button, and the arrow keys
        // would no longer go straight to the panel, where eventFilter waits for them.
        b.button->setFocusPolicy(Qt::NoFocus);
        connect(b.button, &QAbstractButton::clicked, this, b.action);
    }

    text_scroll->setMyTextViewFontFontsizeColor(KitStrings::localized("STR_Panning"), regular,
                                                kFontSize, Qt::black);
    text_scroll->setAlim(0);
    text_scroll->setFrame(layout->getFrameRect(kRowScrollLabel));

    // The range must come before the value, because a slider clamps what it is given to its
    // current range, which starts as 0 to 99: a rolling value of -40 would become 0.
    sld_scroll->setRange(static_cast<int>(limitContSldData[0]),
                         static_cast<int>(limitContSldData[1]));
    // Takes over the player's present rolling value without reporting it, so opening the panel
    // does not change the playback.
    setSliderQuietly(player != nullptr ? player->getViewRolling() : 0);
    sld_scroll->setGeometry(MyLayout::toWidgetRect(layout->getFrameRect(kRowSlider)));
    sld_scroll->setEnabled(true);
    // A focused slider would handle the arrow keys itself, with its own step instead of the one in
    // limitContSldData.
    sld_scroll->setFocusPolicy(Qt::NoFocus);
    connect(sld_scroll, &QSlider::valueChanged, this, &ControlDialog::onSliderAction);

    // Reads the slider, not the player, so the text shows the clamped value: a rolling value of
    // 150 reads 100%.
    text_scroll_val->setMyTextViewFontFontsizeColor(percentText(sld_scroll->value()), regular,
                                                    kFontSize, Qt::black);
    text_scroll_val->setAlim(2);
    text_scroll_val->setFrame(layout->getFrameRect(kRowScrollValue));

    btn_close->loadImage(layout->getImageNeme(kRowClose));
    btn_close->setFrame(layout->getFrameRect(kRowClose));
    btn_close->setEnabled(true);
    btn_close->setFocusPolicy(Qt::NoFocus);
    connect(btn_close, &QAbstractButton::clicked, this, &ControlDialog::dialogClose);

    // Done only at the first showing, so a later showWindow does not put the panel back at its
    // starting place.
    panel_->setGeometry(QRect(origin, bgFrame.size().toSize()));
    drag_ = new TitleStripDrag(panel_, MyLayout::toWidgetRect(layout->getFrameRect(kRowTitle)));
    panel_->installEventFilter(this);
}

// Call this after the first showWindow, since loading enables the button again; the same holds for
// setEnableSlider.
void ControlDialog::setEnableCalibBtn(bool on) {
    btn_calibration->setEnabled(on);
}

void ControlDialog::setEnableSlider(bool on) {
    sld_scroll->setEnabled(on);
}

void ControlDialog::send(int code) {
    if (ControlDialogDelegate* d = delegate_.get()) {
        d->ControlDialogOnBtn(this, code);
    }
}

void ControlDialog::setSliderQuietly(int value) {
    // Blocks valueChanged until the end of the scope. The handle still moves, but onSliderAction
    // does not run.
    const QSignalBlocker block(sld_scroll);
    sld_scroll->setValue(value);
}

void ControlDialog::onSliderAction() {
    const int step = static_cast<int>(limitContSldData[2]);
    // With a step of 2, 37 becomes 18 * 2 = 36 and -37 becomes -36, so values snap to even numbers
    // and towards the middle.
    const int value = sld_scroll->value() / step * step;  // truncated toward zero
    // Written back quietly, because an ordinary setValue from 37 to 36 would emit valueChanged and
    // enter this method again, reporting the same move twice.
    setSliderQuietly(value);
    reportSpeed(value);
}

// The delegate hears the value before the player takes it. Either may be absent; the percentage
// text is updated regardless.
void ControlDialog::reportSpeed(int value) {
    if (ControlDialogDelegate* d = delegate_.get()) {
        d->ControlDialogOnSlider(this, value);
    }
    if (player != nullptr) {
        player->setViewRolling(value);
    }
    text_scroll_val->setMyTextViewText(percentText(value));
}

void ControlDialog::fileOpen() {
    // The slider and label are children of the panel and go with it, so a file opened after the
    // panel's destruction must not touch them.
    if (panel_.isNull()) {
        return;
    }
    setSliderQuietly(0);
    // Called directly because the quiet reset emits nothing; this way the delegate and the player
    // get the 0 even if the slider already stood there.
    onSliderAction();
}

void ControlDialog::onBtnCalibration() {
    // The panning is brought to 0 and reported first, so the delegate receives the calibration
    // code with the rolling already stopped.
    setSliderQuietly(0);
    onSliderAction();
    send(kCodeCalibration);
}

bool ControlDialog::eventFilter(QObject* watched, QEvent* event) {
    // The type first: while the panel is being destroyed its pointer must not be cast.
    if (event->type() != QEvent::KeyPress || watched != panel_) {
        // Other events, and those of other objects, go on to normal handling; only key presses on
        // the panel are taken over below.
        return QObject::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = static_cast<int>(limitContSldData[2]);
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int moved = sld_scroll->value() + (key == Qt::Key_Left ? -step : step);
        // Keeps the step inside the range: at 100 the right arrow gives 102, which becomes 100.
        const int value = std::clamp(moved, static_cast<int>(limitContSldData[0]),
                                     static_cast<int>(limitContSldData[1]));
        setSliderQuietly(value);
        // Reports directly rather than through onSliderAction, so a press at either limit still
        // sends the value again.
        reportSpeed(sld_scroll->value());
    }
    return true;  // every other key is swallowed too
}

}  // namespace kit
