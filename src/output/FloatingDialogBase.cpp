/*
 * Supplies the common frame of the floating dialogs: a frameless panel, a background view, Reset,
 * OK and Cancel buttons, and helpers that place controls by table row. The derived class brings
 * the table and overrides for filling, previewing and storing its controls, which the button
 * handlers here call in a fixed order. Set-up waits for the first showWindow, where awakeFromNib
 * can reach the derived class; it is expected to use the setup helpers and placeLeftOfOwner, which
 * sizes the panel.
 */
#include "output/FloatingDialogBase.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"

namespace output {

FloatingDialogBase::FloatingDialogBase(QWidget* owner, const QRect& rectMain,
                                       const kit::MyLayoutItem* table, int rows, int titleRow,
                                       const QString& name)
    : layout(kit::MyLayout::createCount(table, rows)), rectMain_(rectMain), titleRow_(titleRow) {
    panel_ = new kit::MyCustomPanelWithTitle(owner, Qt::Tool | Qt::FramelessWindowHint);
    panel_->setObjectName(name);
    view_bg = new kit::MyCustomView(panel_);
    view_bg->setObjectName("view_bg");
    btn_default = new kit::MyButton(view_bg);
    btn_OK = new kit::MyButton(view_bg);
    btn_cancel = new kit::MyButton(view_bg);
    btn_default->setObjectName("btn_default");
    btn_OK->setObjectName("btn_OK");
    btn_cancel->setObjectName("btn_cancel");
    connect(btn_default, &QAbstractButton::clicked, this, [this] { dialogDefault(); });
    connect(btn_OK, &QAbstractButton::clicked, this, [this] { dialogOK(); });
    connect(btn_cancel, &QAbstractButton::clicked, this, [this] { dialogCancel(); });
}

FloatingDialogBase::~FloatingDialogBase() {
    if (panel_) {
        panel_->hide();
        // Hidden at once but deleted by the event loop, so that destroying the dialog during one
        // of the panel's own events does not delete a widget still in use.
        panel_->deleteLater();
    }
}

// Steps the size down for long translations: 11 characters still get 14 points, 12 get 11 points.
double FloatingDialogBase::titleFontSize(const QString& title) {
    return title.size() > 11 ? 11.0 : 14.0;
}

void FloatingDialogBase::showWindow() {
    // Set-up runs once. Later calls only show the panel again, so position and control values stay
    // as they were left.
    if (!loaded_) {
        loaded_ = true;
        awakeFromNib();
    }
    panel_->show();
    panel_->makeKeyAndOrderFront();
}

void FloatingDialogBase::dialogDefault() {
    btn_default->setMouseOn();
    showDefaults();
    changeValue();
}

void FloatingDialogBase::dialogOK() {
    // No preview: the view already shows these values.
    storeValues();
    tellDelegateClose();
}

// The order matters: the stored values go back into the controls first, because changeValue
// previews what the controls hold, and closing comes last. Otherwise the view would keep showing
// the discarded edits.
void FloatingDialogBase::dialogCancel() {
    showStoredValues();
    changeValue();
    tellDelegateClose();
}

void FloatingDialogBase::setupBackground() {
    view_bg->loadImage(layout->getImageNeme(0));
    view_bg->show();
}

void FloatingDialogBase::setupLabel(kit::MyTextView* label, int row, const QString& text, bool bold,
                                    double fontSize, const QColor& colour, int alignment) const {
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    label->setMyTextViewFontFontsizeColor(text, bold ? fonts.getFontBold() : fonts.getFontRegular(),
                                          fontSize, colour);
    label->setAlim(alignment);
    placeControl(label, row);
    label->show();
}

void FloatingDialogBase::setupTitledButton(kit::MyButton* button, int row, const QString& key,
                                           bool fitTitle, const QColor& titleColour) const {
    const QString title = kit::KitStrings::localized(key);
    button->setMyCtrlButtonStrFontFontsizeColor(
        layout->getImageNeme(row), title, kit::MyFont::sharedMyFont().getFontRegular(),
        fitTitle ? titleFontSize(title) : 14.0, titleColour);
    button->setColorMouseOver(QColor(Qt::white));
    button->setEnabled(true);
    placeControl(button, row);
}

void FloatingDialogBase::setupCornerCross(kit::MyButton* button, int row) const {
    button->loadImage(layout->getImageNeme(row));
    placeControl(button, row);
    button->setEnabled(true);
}

void FloatingDialogBase::placeControl(QWidget* control, int row) const {
    control->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(row)));
}

void FloatingDialogBase::setupRows(const PictureValueRows& rows, int alignment,
                                   const QString& valueText) const {
    const QColor black(Qt::black);
    for (const PictureValueRows::Row& row : rows.rows()) {
        setupLabel(*row.label, row.labelRow, kit::KitStrings::localized(row.key), false, 12, black,
                   alignment);
        placeControl(*row.slider, row.sliderRow);
        // A sharpness slider is left as it is, because its enabled state depends on a switch that
        // only the derived dialog knows.
        if (row.scale != PictureValueRows::Scale::SharpnessLevels) {
            (*row.slider)->setEnabled(true);
        }
        // Rows without a value label carry a null pointer here and are skipped.
        if (row.value != nullptr) {
            setupLabel(*row.value, row.valueRow, valueText, false, 12, black, alignment);
        }
    }
}

void FloatingDialogBase::cancelOnEscape() {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel_);
    escape->setObjectName("escape");
    // The key works while the panel's window is active, whichever of its controls has the focus.
    // It belongs to the panel and is deleted with it.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { dialogCancel(); });
}

void FloatingDialogBase::placeLeftOfOwner() {
    const QSize size = kit::MyLayout::toWidgetRect(layout->getFrameRect(0)).size();
    const QScreen* screen = QGuiApplication::screenAt(rectMain_.center());
    // screenAt returns null when the owner's centre lies on no screen, for example with a window
    // dragged mostly off the edge; the primary screen then stands in.
    const QRect screenGlobal = screen ? screen->geometry() : kit::primaryScreenQt();
    const QPoint origin = kit::floatingPanelPosition(rectMain_, size, screenGlobal);
    panel_->setFrame(QRectF(origin, QSizeF(size)));
    view_bg->setGeometry(QRect(QPoint(0, 0), size));
    view_bg->update();
    // Created once, so that placing the panel again does not add a second drag handler. The strip
    // comes from the title row, which for the effect dialog is 354 by 26 at the top.
    if (!drag_) {
        drag_ = new kit::TitleStripDrag(
            panel_, kit::MyLayout::toWidgetRect(layout->getFrameRect(titleRow_)));
    }
}

}  // namespace output
