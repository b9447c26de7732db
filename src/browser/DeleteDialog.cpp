/*
 * Shows a modal delete confirmation and reports the user's choice as a number, 1 for OK and 0 for
 * Cancel. The static entry point builds a dialog on the stack; its constructor creates the
 * controls, connects the buttons and then calls awakeFromNib, which fills in texts and images and
 * applies one of two fixed layouts. runModal then blocks until a button handler stops the panel
 * with its code, and that code travels back to the caller. The panel is hidden before the result
 * is returned and is scheduled for deletion when the dialog object goes out of scope.
 */
#include "browser/DeleteDialog.h"

#include "kit/DialogPlacement.h"
#include "kit/KitImageNames.h"
#include "kit/KitStrings.h"
#include "kit/MyFont.h"

namespace {

// Frames of the two layouts: background, title, sign, message, file name, OK, Cancel.
struct Frames {
    const char* background;
    QRectF bg, title, symbol, message, file, ok, cancel;
};

// Initialisers follow the member order of Frames, and rectangles are x, y, width, height. The file
// name starts at y 78, inside the message rectangle that begins at 38, so the message has 40 units
// above it.
const Frames kNarrow = {
    "Warning_popup_1.png", {0, 0, 283, 172},  {1, 1, 281, 29},    {18, 62, 58, 56},
    {82, 38, 182, 87},     {82, 78, 182, 50}, {32, 135, 101, 29}, {155, 135, 101, 29},
};
// Same height and vertical positions as the narrow layout, but 133 wider: the text areas grow from
// 182 to 324 and the buttons move right.
const Frames kWide = {
    "Warning_popup_2.png", {0, 0, 416, 172},  {1, 1, 414, 29},     {18, 62, 58, 56},
    {82, 38, 324, 87},     {82, 78, 324, 50}, {166, 135, 101, 29}, {287, 135, 101, 29},
};

const QColor kTextColour = QColor::fromRgbF(239 / 255.0f, 239 / 255.0f, 239 / 255.0f, 1.0f);
constexpr double kFontSize = 12;

}  // namespace

int64_t DeleteDialog::displayDeleteWideMessageFile(const QRectF& rect, bool wide,
                                                   const std::optional<QString>& message,
                                                   const std::optional<QString>& file,
                                                   QWidget* owner) {
    DeleteDialog dialog(rect, wide, message, file, owner);
    // Without a panel nothing can be asked, and the result is the same 0 that Cancel gives, so the
    // caller sees no confirmation.
    if (dialog.panel() == nullptr) {
        return 0;
    }
    return dialog.runModal();
}

// A missing message becomes empty text. A file name is shown in angle brackets, so a.jpg appears
// as <a.jpg>, while no file leaves the line empty rather than showing a bare pair of brackets.
DeleteDialog::DeleteDialog(const QRectF& rect, bool wide, const std::optional<QString>& message,
                           const std::optional<QString>& file, QWidget* owner)
    : _rect(rect),
      _message(message.value_or(QString())),
      _filename(file ? QString("<%1>").arg(*file) : QString()),
      _wide(wide) {
    _panel = new kit::MyCustomPanelWithTitle(owner, Qt::Dialog | Qt::FramelessWindowHint);
    _panel->setObjectName("DeleteDialog");
    view_bg = new kit::MyCustomView(_panel);
    view_bg->setObjectName("view_bg");
    text_title_delete = new kit::MyTextView(view_bg);
    text_title_delete->setObjectName("text_title_delete");
    view_symbol = new kit::MyCustomView(view_bg);
    view_symbol->setObjectName("view_symbol");
    text_message = new kit::MyTextView(view_bg);
    text_message->setObjectName("text_message");
    text_filename = new kit::MyTextView(view_bg);
    text_filename->setObjectName("text_filename");
    btn_OK = new kit::MyButton(view_bg);
    btn_OK->setObjectName("btn_OK");
    btn_Cancel = new kit::MyButton(view_bg);
    btn_Cancel->setObjectName("btn_Cancel");
    view_bg->awakeFromNib();
    view_symbol->awakeFromNib();
    btn_OK->awakeFromNib();
    btn_Cancel->awakeFromNib();
    connect(btn_OK, &QAbstractButton::clicked, this, [this] { dialogOk(); });
    connect(btn_Cancel, &QAbstractButton::clicked, this, [this] { dialogCancel(); });
    // Has to come last, because it uses every control created above.
    awakeFromNib();
}

DeleteDialog::~DeleteDialog() {
    if (_panel) {
        _panel->hide();
        // deleteLater leaves the destruction to the event loop, so the panel is not destroyed in
        // the middle of handling one of its own events.
        _panel->deleteLater();
    }
}

// Uses only its arguments, so the position can be worked out without a dialog; the size is that of
// the chosen background, 283 by 172 or 416 by 172.
QRectF DeleteDialog::dialogFrame(const QRectF& rect, bool wide) {
    return kit::centredOver(rect, (wide ? kWide : kNarrow).bg.size());
}

void DeleteDialog::awakeFromNib() {
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    text_title_delete->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_delete_caps"),
                                                      fonts.getFontBold(), kFontSize, kTextColour);
    text_title_delete->setAlim(1);
    text_message->setMyTextViewFontFontsizeColor(_message, fonts.getFontRegular(), kFontSize,
                                                 kTextColour);
    text_message->setAlim(0);
    text_filename->setMyTextViewFontFontsizeColor(_filename, "NotoSansCJKtc-Regular", kFontSize,
                                                  kTextColour);
    text_filename->setAlim(0);
    view_symbol->loadImage(kit::kImageWarningIcon);

    const std::pair<kit::MyButton*, const char*> buttons[] = {{btn_OK, "STR_OK"},
                                                              {btn_Cancel, "STR_Cancel"}};
    for (const auto& [button, key] : buttons) {
        button->setMyCtrlButtonStrFontFontsizeColor(kit::kImageDialogButton,
                                                    kit::KitStrings::localized(key),
                                                    fonts.getFontBlack(), kFontSize, Qt::white);
        button->setEnabled(true);
    }

    // The same flag picks the layout here and the panel size in dialogFrame below, which keeps the
    // background and the panel equally large.
    const Frames& f = _wide ? kWide : kNarrow;
    view_bg->loadImage(f.background);
    view_bg->setFrame(f.bg);
    text_title_delete->setFrame(f.title);
    view_symbol->setFrame(f.symbol);
    text_message->setFrame(f.message);
    text_filename->setFrame(f.file);
    btn_OK->setFrame(f.ok);
    btn_Cancel->setFrame(f.cancel);
    _panel->setFrame(dialogFrame(_rect, _wide));
}

// Returns the code given to stopModalWithCode by whichever button handler ended the modal loop.
int DeleteDialog::runModal() {
    const int code = _panel->runModal();
    _panel->hide();
    return code;
}

void DeleteDialog::dialogOk() {
    _panel->stopModalWithCode(1);
}

void DeleteDialog::dialogCancel() {
    _panel->stopModalWithCode(0);
}
