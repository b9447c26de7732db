/*
 * Builds a message box from a table of frames and image names, runs it in a modal loop and turns
 * the way it was ended into a number. The constructor creates the panel with its views and
 * buttons, then runModal blocks until a button click or a key seen by eventFilter calls
 * stopModalWithCode on the panel. That code travels back through runModal to askOther, which makes
 * it a bool.
 */
#include "kit/QuestionDialog.h"

#include <QKeyEvent>

#include "kit/KitImageNames.h"
#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/WarningDialog.h"
#include "kit/WindowShape.h"

namespace kit {

// The rows must stay in the order of the Row enum, since frames and images are fetched by that
// index. The two buttons are 101 wide: the other answer starts at 181 and ends at 282, leaving 5
// before the default answer at 287.
const MyLayoutItem tableDataQuestion[6] = {
    {kImageWarningWide, 0, 0, 416, 172, 0, 0, 0, 0},
    {"", 0, 0, 416, 30, 0, 0, 0, 0},
    {kImageWarningIcon, 18, 62, 58, 56, 0, 0, 0, 0},
    {"", 82, 62, 324, 66, 0, 0, 0, 0},
    {kImageDialogButton, 287, 135, 101, 29, 0, 0, 0, 0},
    {kImageDialogButton, 181, 135, 101, 29, 0, 0, 0, 0},
};

namespace {

const QColor kLightGrey = QColor::fromRgbF(239 / 255.0f, 239 / 255.0f, 239 / 255.0f, 1.0f);
constexpr double kFontSize = 12;

}  // namespace

bool QuestionDialog::askOther(const QRectF& frame, const QString& objectName,
                              const QString& titleKey, const QString& messageKey,
                              const QString& defaultKey, const QString& otherKey, QWidget* owner) {
    QuestionDialog box(frame, titleKey, messageKey, defaultKey, otherKey, owner);
    box.panel()->setObjectName(objectName);
    // Any code but 1 counts as the default answer.
    return box.runModal() == 1;
}

QuestionDialog::QuestionDialog(const QRectF& frame, const QString& titleKey,
                               const QString& messageKey, const QString& defaultKey,
                               const QString& otherKey, QWidget* owner) {
    const MyFont& fonts = MyFont::sharedMyFont();
    auto layout = MyLayout::createCount(tableDataQuestion, kTableRows);
    panel_ = new MyCustomPanelWithTitle(owner, Qt::Dialog | Qt::FramelessWindowHint);
    view_bg = new MyCustomView(panel_);
    view_bg->loadImage(layout->getImageNeme(kRowBackground));
    view_bg->setFrame(layout->getFrameRect(kRowBackground));

    text_title = new MyTextView(view_bg);
    text_title->setMyTextViewFontFontsizeColor(KitStrings::localized(titleKey),
                                               fonts.getFontBold(), kFontSize, kLightGrey);
    text_title->setAlim(1);
    text_title->setFrame(layout->getFrameRect(kRowTitle));

    view_symbol = new MyCustomView(view_bg);
    view_symbol->loadImage(layout->getImageNeme(kRowSymbol));
    view_symbol->setFrame(layout->getFrameRect(kRowSymbol));

    text_message = new QLabel(KitStrings::localized(messageKey), view_bg);
    text_message->setObjectName("text_message");
    text_message->setFont(MyFont::fontForName(fonts.getFontRegular(), kFontSize));
    text_message->setWordWrap(true);
    text_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = text_message->palette();
    palette.setColor(QPalette::WindowText, kLightGrey);
    text_message->setPalette(palette);
    text_message->setGeometry(MyLayout::toWidgetRect(layout->getFrameRect(kRowMessage)));

    // The captures by reference are used only while the constructor runs; the click handler
    // outlives it and so copies the code and the pointer to the dialog.
    const auto answer = [&](Row row, const QString& key, int code) {
        auto* b = new MyButton(view_bg);
        b->setObjectName(key);
        b->setFrame(layout->getFrameRect(row));
        b->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(row), KitStrings::localized(key),
                                               fonts.getFontBlack(), kFontSize, Qt::white);
        b->setColorMouseOver(QColor(Qt::white));
        b->setEnabled(true);
        // Naming the dialog as context ends the connection with it, which matters because the
        // destructor leaves the panel and its buttons alive until the event loop deletes them.
        connect(b, &QAbstractButton::clicked, this, [this, code] {
            panel_->stopModalWithCode(code);
        });
        return b;
    };
    btn_default = answer(kRowDefault, defaultKey, 0);
    btn_other = answer(kRowOther, otherKey, 1);
    panel_->installEventFilter(this);
    panel_->setFrame(WarningDialog::boxFrame(frame, true));
    WindowShape::fitToDrawing(panel_);
}

QuestionDialog::~QuestionDialog() {
    // The owner may have deleted the panel already, in which case the guarded pointer is null.
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
}

int QuestionDialog::runModal() {
    const int code = panel_->runModal();
    panel_->hide();
    return code;
}

bool QuestionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            panel_->stopModalWithCode(0);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kit
