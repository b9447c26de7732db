/*
 * Builds a frameless panel with its background view, title text, OK and close buttons, then
 * dresses and runs it for a dialog that brings its own layout table. The constructor only makes
 * the widgets; setBackground works out the frame that show and runModal apply later, so it has to
 * be called before either. A modal run lasts until end hands a code to the panel, which the close
 * button does with 0. OK is left for the dialog to connect.
 */
#include "output/OutputDialogShell.h"

#include "kit/DialogPlacement.h"
#include "kit/KitStrings.h"
#include "kit/MyFont.h"

namespace output {

OutputDialogShell::OutputDialogShell(const char* name, const QRectF& rectMain, QWidget* owner)
    : rectMain_(rectMain) {
    panel_ = new kit::MyCustomPanelWithTitle(owner, Qt::Dialog | Qt::FramelessWindowHint);
    panel_->setObjectName(name);
    view_bg = new kit::MyCustomView(panel_);
    text_Output = new kit::MyTextView(view_bg);
    btn_OK = new kit::MyButton(view_bg);
    btn_cancel = new kit::MyButton(view_bg);
    view_bg->setObjectName("view_bg");
    text_Output->setObjectName("text_Output");
    btn_OK->setObjectName("btn_OK");
    btn_cancel->setObjectName("btn_cancel");
    view_bg->awakeFromNib();
    btn_OK->awakeFromNib();
    btn_cancel->awakeFromNib();
    // With the shell as context the connection ends when the shell does, so a click on a panel
    // still waiting for its deletion cannot call into a destroyed shell.
    connect(btn_cancel, &QAbstractButton::clicked, this, [this] { end(0); });
}

OutputDialogShell::~OutputDialogShell() {
    // The pointer is null when the panel has already gone, for example together with its owner
    // window. deleteLater leaves the deletion to the event loop, so a panel that is still handling
    // an event is not destroyed under it.
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
}

void OutputDialogShell::setBackground(const kit::MyLayout& layout, int row) {
    // The window takes only the row's size; the row's position places the background view inside
    // the panel.
    frame_ = kit::centredOver(rectMain_, layout.getFrameRect(row).size());
    panel_->setFrame(frame_);
    view_bg->loadImage(layout.getImageNeme(row));
    view_bg->setFrame(layout.getFrameRect(row));
    view_bg->show();
}

void OutputDialogShell::setTitle(const kit::MyLayout& layout, int row, const QString& key) {
    text_Output->setMyTextViewFontFontsizeColor(kit::KitStrings::localized(key),
                                                kit::MyFont::sharedMyFont().getFontBold(), 14,
                                                QColor(Qt::white));
    text_Output->setAlim(1);
    text_Output->setFrame(layout.getFrameRect(row));
    // A second call would otherwise leave two drags on one panel; on the first call the pointer is
    // null and the delete does nothing.
    delete drag_;
    drag_ = new kit::TitleStripDrag(panel_, layout.getFrameRect(row).toRect());
}

void OutputDialogShell::setupButton(kit::MyButton* button, const QString& image, const QString& key,
                                    const QColor& colour, bool hoverWhite) {
    button->setMyCtrlButtonStrFontFontsizeColor(image, kit::KitStrings::localized(key),
                                                kit::MyFont::sharedMyFont().getFontRegular(), 14,
                                                colour);
    if (hoverWhite) {
        button->setColorMouseOver(QColor(Qt::white));
    }
    button->setEnabled(true);
}

void OutputDialogShell::setupClose(const kit::MyLayout& layout, int row) {
    btn_cancel->loadImage(layout.getImageNeme(row));
    btn_cancel->setFrame(layout.getFrameRect(row));
    btn_cancel->setEnabled(true);
}

void OutputDialogShell::place(QWidget* control, const QRectF& frame) {
    // QWidget has no setFrame, so the kit class has to be found first. A combo box such as the
    // size list falls through to setGeometry, which takes whole pixels.
    if (auto* button = qobject_cast<kit::SkinnedButtonBase*>(control)) {
        button->setFrame(frame);
    } else if (auto* text = qobject_cast<kit::MyTextView*>(control)) {
        text->setFrame(frame);
    } else {
        control->setGeometry(kit::MyLayout::toWidgetRect(frame));
    }
}

void OutputDialogShell::setupLabel(kit::MyTextView* view, const QString& text) {
    view->setMyTextViewFontFontsizeColor(text, kit::MyFont::sharedMyFont().getFontRegular(), 12,
                                         QColor(Qt::white));
    view->setAlim(0);
}

void OutputDialogShell::setupFileName(kit::MyTextView* view, const QString& name) {
    // The font is named here and not taken from MyFont, so this line does not follow a change of
    // the kit's regular font.
    view->setMyTextViewFontFontsizeColor(name, "NotoSansCJKtc-Regular", 12, QColor(Qt::white));
    view->setAlim(0);
}

void OutputDialogShell::show() {
    panel_->setFrame(frame_);
    panel_->show();
}

int OutputDialogShell::runModal() {
    // Dragging the panel does not change frame_, so setting it again makes each run start centred.
    panel_->setFrame(frame_);
    const int code = panel_->runModal();
    panel_->hide();
    return code;
}

void OutputDialogShell::end(int code) {
    panel_->stopModalWithCode(code);
}

}  // namespace output
