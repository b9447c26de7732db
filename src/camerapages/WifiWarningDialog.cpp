/*
 * Shows a frameless, application-modal warning that a connection failed, with four wrapped hints
 * and two buttons. displayWarning() builds the box, runs it in a nested event loop and disposes of
 * it afterwards, so its caller waits until the box is closed. The pointer shared_ marks the open
 * box: it keeps a second one from appearing and lets closeWarning() end the first from elsewhere.
 * Positions and picture names come from one table, read by row number.
 */
#include "camerapages/WifiWarningDialog.h"

#include "kit/DialogPlacement.h"
#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/ShellNotifications.h"
#include "kit/WindowShape.h"
#include "platform/NotificationCenter.h"

namespace camerapages {

// Row order matters, because awakeFromNib() picks rows by index: 0 is the background, 1 to 3
// single lines, 4 to 7 the wrapped hints, 8 and 9 the buttons. The hints start 47 apart but are 50
// high, so neighbours overlap by 3; the last ends at 259 + 50 = 309, just above the buttons at
// 313.
const kit::MyLayoutItem tableDataWifiWarning[10] = {
    {"BG_MSGBOX_Warning550x352.png", 0, 0, 550, 352, 0, 0, 0, 0},
    {"", 0, 0, 550, 30, 0, 0, 0, 0},
    {"", 100, 53, 430, 28, 0, 0, 0, 0},
    {"", 100, 83, 430, 28, 0, 0, 0, 0},
    {"", 100, 118, 430, 50, 0, 0, 0, 0},
    {"", 100, 165, 430, 50, 0, 0, 0, 0},
    {"", 100, 212, 430, 50, 0, 0, 0, 0},
    {"", 100, 259, 430, 50, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 333, 313, 101, 29, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 439, 313, 101, 29, 0, 0, 0, 0},
};

namespace {

constexpr double kFontSize = 12.0;
constexpr double kButtonFontSize = 11.0;
const QColor kTextGrey = QColor::fromRgbF(0.937f, 0.937f, 0.937f);

QString localized(const char* key) {
    return kit::KitStrings::localized(QString::fromLatin1(key));
}

}  // namespace

void WifiWarningDialog::displayWarning(const QRect& rect, QWidget* owner) {
    if (shared_) {
        return;
    }
    auto* dialog = new WifiWarningDialog(rect, owner);
    // Set before exec(), since calls arriving during its event loop must already find the open
    // box.
    shared_ = dialog;
    dialog->exec();
    // Cleared before the deferred deletion, so closeWarning() can't reach a finished box and a new
    // warning can open at once.
    shared_.clear();
    dialog->hide();
    dialog->deleteLater();
}

// Does nothing when no box is open. Otherwise done() makes exec() return, and displayWarning()
// does the cleanup.
void WifiWarningDialog::closeWarning() {
    if (shared_) {
        shared_->done(1);
    }
}

WifiWarningDialog::WifiWarningDialog(const QRect& rect, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      layout(kit::MyLayout::createCount(tableDataWifiWarning, kTableRows)),
      rect_(rect) {
    setObjectName("WifiWarningDialog");
    setWindowModality(Qt::ApplicationModal);
    awakeFromNib();
}

void WifiWarningDialog::awakeFromNib() {
    view_bg = new kit::MyCustomView(this);
    view_bg->setFrame(layout->getFrameRect(0));
    view_bg->loadImage(layout->getImageNeme(0));

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const auto line = [&](int row, const char* key, const QString& font, int alignment) {
        auto* text = new kit::MyTextView(view_bg);
        text->setMyTextViewFontFontsizeColor(localized(key), font, kFontSize, kTextGrey);
        text->setAlim(alignment);
        text->setFrame(layout->getFrameRect(row));
        return text;
    };
    text_title = line(1, "STR_Warning", fonts.getFontBold(), 1);
    text_message1 = line(2, "STR_Connection_failed", fonts.getFontRegular(), 0);
    text_message2 = line(3, "STR_Please_check_0", fonts.getFontRegular(), 0);

    // The hints need word wrap, so they are plain QLabels; setGeometry() takes widget coordinates,
    // hence the toWidgetRect() conversion that the kit views' setFrame() calls go without.
    const auto field = [&](int row, const char* key) {
        auto* label = new QLabel(localized(key), view_bg);
        label->setWordWrap(true);
        label->setFont(kit::MyFont::fontForName(fonts.getFontRegular(), kFontSize));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kTextGrey);
        label->setPalette(palette);
        label->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(row)));
        return label;
    };
    text_message3 = field(4, "STR_Please_check_1_1");
    text_message4 = field(5, "STR_Please_check_2_1");
    text_message5 = field(6, "STR_Please_check_3_1");
    text_message6 = field(7, "STR_Please_check_4_1");

    const auto button = [&](int row, const char* key) {
        auto* b = new kit::MyButton(view_bg);
        b->setFrame(layout->getFrameRect(row));
        b->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(row), localized(key),
                                               fonts.getFontRegular(), kButtonFontSize,
                                               QColor(Qt::white));
        b->setColorMouseOver(QColor(Qt::white));
        b->setEnabled(true);
        return b;
    };
    btn_playback = button(8, "STR_Playback");
    btn_retry = button(9, "STR_Retry");
    connect(btn_playback, &QAbstractButton::clicked, this, [this] { dialogPlayback(); });
    connect(btn_retry, &QAbstractButton::clicked, this, [this] { dialogRetry(); });

    // The background picture's size sets the dialog's size, and the same size is used to centre it
    // over rect_.
    const QSize size = view_bg->size();
    setFixedSize(size);
    // The rounded picture's corners show what lies behind the box.
    kit::WindowShape::fitToDrawing(this);
    move(kit::MyLayout::toWidgetRect(kit::centredOver(QRectF(rect_), QSizeF(size))).topLeft());
}

// Posts while the box is still open and shared_ still set; done() then lets displayWarning() go
// on.
void WifiWarningDialog::dialogPlayback() {
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyTABPlayback, this);
    done(1);
}

}  // namespace camerapages
