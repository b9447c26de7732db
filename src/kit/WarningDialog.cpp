/*
 * Builds a message box from a layout table, runs it modally and takes it down again. The static
 * call moves to the application's thread if needed and creates the dialog on the stack; the
 * constructor makes the widgets and awakeFromNib() fills and places them. runModal() then waits
 * until the OK button's clicked() reaches dialogOk(), which ends the modal run. The panel owns the
 * widgets, and the destructor disposes of the panel.
 */
#include "kit/WarningDialog.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include "kit/DialogPlacement.h"
#include "kit/KitImageNames.h"
#include "kit/KitStrings.h"
#include "kit/MyFont.h"

namespace kit {

// Rows are indexed by the Row enum, so their order must match it. The message and file rows
// overlap: the file line starts at 78, 16 below the top of the message at 62.
const MyLayoutItem tableDataWarning[6] = {
    {kImageWarningNarrow, 0, 0, 283, 172, 0, 0, 0, 0},
    {"", 0, 0, 283, 30, 0, 0, 0, 0},
    {kImageWarningIcon, 18, 62, 58, 56, 0, 0, 0, 0},
    {"", 82, 62, 182, 87, 0, 0, 0, 0},
    {"", 82, 78, 182, 50, 0, 0, 0, 0},
    {kImageDialogButton, 155, 135, 101, 29, 0, 0, 0, 0},
};

// Differs from the narrow table in the background image, the widths and the OK button's x; heights
// and rows are the same, so one layout routine serves both.
const MyLayoutItem tableDataWarningWide[6] = {
    {kImageWarningWide, 0, 0, 416, 172, 0, 0, 0, 0},
    {"", 0, 0, 416, 30, 0, 0, 0, 0},
    {kImageWarningIcon, 18, 62, 58, 56, 0, 0, 0, 0},
    {"", 82, 62, 324, 87, 0, 0, 0, 0},
    {"", 82, 78, 324, 50, 0, 0, 0, 0},
    {kImageDialogButton, 287, 135, 101, 29, 0, 0, 0, 0},
};

namespace {

const QColor kLightGrey = QColor::fromRgbF(239 / 255.0f, 239 / 255.0f, 239 / 255.0f, 1.0f);

}  // namespace

void WarningDialog::displayWaringWideMessageFile(const QRectF& frame, bool wide,
                                                 const std::optional<QString>& message,
                                                 const std::optional<QString>& file,
                                                 QWidget* owner) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to run a box, so the message is
    // dropped.
    if (app == nullptr) {
        return;
    }
    // The check is needed because a blocking queued call to the caller's own thread would
    // deadlock. A worker waits here until the user closes the box, so it must hold no lock the
    // main thread needs, and owner must stay alive meanwhile.
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [=] { displayWaringWideMessageFile(frame, wide, message, file, owner); },
            Qt::BlockingQueuedConnection);
        return;
    }
    WarningDialog box(frame, wide, message, file, owner);
    box.runModal();
}

// A given file "a.txt" becomes the line "<a.txt>"; without a file the line stays empty. The
// widgets are children of view_bg, which is a child of the panel, so deleting the panel deletes
// them all.
WarningDialog::WarningDialog(const QRectF& frame, bool wide, const std::optional<QString>& message,
                             const std::optional<QString>& file, QWidget* owner)
    : _rect(frame),
      _wide(wide),
      _message(message.value_or(QString())),
      _filename(file ? QString("<%1>").arg(*file) : QString()) {
    panel_ = new MyCustomPanelWithTitle(owner, Qt::Dialog | Qt::FramelessWindowHint);
    panel_->setObjectName("WarningDialog");
    view_bg = new MyCustomView(panel_);
    view_bg->setObjectName("view_bg");
    text_title = new MyTextView(view_bg);
    text_title->setObjectName("text_title");
    view_symbol = new MyCustomView(view_bg);
    view_symbol->setObjectName("view_symbol");
    text_message = new QLabel(view_bg);
    text_message->setObjectName("text_message");
    text_filename = new MyTextView(view_bg);
    text_filename->setObjectName("text_filename");
    btn_OK = new MyButton(view_bg);
    btn_OK->setObjectName("btn_OK");
    // The parts take their own awakeFromNib() first; the dialog's awakeFromNib() below then sets
    // their images, texts and frames.
    for (MyCustomView* view : {view_bg.data(), view_symbol.data()}) {
        view->awakeFromNib();
    }
    btn_OK->awakeFromNib();
    connect(btn_OK, &QAbstractButton::clicked, this, [this] { dialogOk(); });
    awakeFromNib();
}

WarningDialog::~WarningDialog() {
    // The panel is a child of owner and may have been deleted with it; the QPointer is then null.
    // Otherwise it is hidden at once, because deleteLater() acts only when control returns to an
    // event loop.
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
}

// The size comes from the background row, 283 by 172 or 416 by 172, so it follows the table when
// that is edited.
QRectF WarningDialog::boxFrame(const QRectF& ownerFrame, bool wide) {
    const MyLayoutItem& bg = (wide ? tableDataWarningWide : tableDataWarning)[kRowBackground];
    return centredOver(ownerFrame, QSizeF(bg.width, bg.height));
}

void WarningDialog::awakeFromNib() {
    const MyFont& fonts = MyFont::sharedMyFont();
    auto layout =
        MyLayout::createCount(_wide ? tableDataWarningWide : tableDataWarning, kTableRows);

    text_title->setMyTextViewFontFontsizeColor(KitStrings::localized("STR_Warning"),
                                               fonts.getFontBold(), 12, kLightGrey);
    text_title->setAlim(1);

    view_symbol->loadImage(layout->getImageNeme(kRowSymbol));

    text_message->setText(_message);
    text_message->setFont(MyFont::fontForName(fonts.getFontRegular(), 12));
    text_message->setWordWrap(true);
    text_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = text_message->palette();
    palette.setColor(QPalette::WindowText, kLightGrey);
    text_message->setPalette(palette);

    text_filename->setMyTextViewFontFontsizeColor(_filename, "NotoSansCJKtc-Regular", 12,
                                                  kLightGrey);
    text_filename->setAlim(0);

    btn_OK->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(kRowOK),
                                                KitStrings::localized("STR_OK"),
                                                fonts.getFontBlack(), 12, Qt::white);
    btn_OK->setColorMouseOver(QColor(Qt::white));
    btn_OK->setEnabled(true);

    view_bg->loadImage(layout->getImageNeme(kRowBackground));
    view_bg->setFrame(layout->getFrameRect(kRowBackground));
    text_title->setFrame(layout->getFrameRect(kRowTitle));
    view_symbol->setFrame(layout->getFrameRect(kRowSymbol));
    // A plain QLabel has no setFrame() taking a QRectF, so the rectangle is converted here.
    text_message->setGeometry(MyLayout::toWidgetRect(layout->getFrameRect(kRowMessage)));
    text_filename->setFrame(layout->getFrameRect(kRowFilename));
    btn_OK->setFrame(layout->getFrameRect(kRowOK));

    // The rows above are placed relative to the box; the panel itself is placed in the global
    // coordinates of the caller's frame.
    panel_->setFrame(boxFrame(_rect, _wide));
}

int WarningDialog::runModal() {
    const int code = panel_->runModal();
    // Hidden but not deleted, so the texts can still be read after the run.
    panel_->hide();
    return code;
}

// The code given here is what runModal() returns.
void WarningDialog::dialogOk() {
    panel_->stopModalWithCode(1);
}

void WarningDialog::windowActive() {
    panel_->makeKeyAndOrderFront();
}

}  // namespace kit
