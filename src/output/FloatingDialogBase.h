#pragma once
// What the floating effect dialogs share: a modeless titled panel standing left of its owner
// window and moved by its title strip, a background picture from row 0 of the dialog's layout
// table, and the set-up of its labels, titled buttons and corner cross from the table's rows.
// The controls are made with the dialog; the load routine runs when the dialog is first shown.
// The dialog never closes itself: its delegate closes it. Main thread only.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

#include "kit/FloatingPanel.h"
#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "output/PictureValueRows.h"

namespace output {

class FloatingDialogBase : public QObject {
    Q_OBJECT

public:
    ~FloatingDialogBase() override;

    // Shows the dialog; the first call runs the load routine.
    void showWindow();
    kit::MyCustomPanelWithTitle* panel() const { return panel_; }
    // True while a press that began on the title strip may move the dialog.
    bool bDrag() const { return drag_ && drag_->isArmed(); }
    bool isLoaded() const { return loaded_; }

    // The Default and Reset titles are drawn smaller when longer than 11 characters.
    static double titleFontSize(const QString& title);

    // The delegate is held weakly and told only when it implements the dialog's delegate
    // interface.
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    QObject* delegate() const { return delegate_; }

    // Actions shared by the dialogs: the preview of the controls' values; Default (or Reset)
    // shows the defaults and previews them; OK stores the values; Cancel shows the stored values
    // and previews them. OK and Cancel then ask the delegate to close the dialog.
    virtual void changeValue() = 0;
    void dialogDefault();
    void dialogOK();
    void dialogCancel();

    std::unique_ptr<kit::MyLayout> layout;
    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyButton> btn_default;
    QPointer<kit::MyButton> btn_OK;
    QPointer<kit::MyButton> btn_cancel;  // the small cross in the top-right corner

protected:
    // `rectMain` is the owner window's frame in Qt global coordinates; `titleRow` is the table's
    // row of the title strip.
    FloatingDialogBase(QWidget* owner, const QRect& rectMain, const kit::MyLayoutItem* table,
                       int rows, int titleRow, const QString& name);

    // The dialog's own load routine, run once before the dialog is first shown.
    virtual void awakeFromNib() = 0;
    // The steps of the shared actions; each puts values into the controls without a preview.
    virtual void showDefaults() = 0;
    virtual void showStoredValues() = 0;
    virtual void storeValues() = 0;
    virtual void tellDelegateClose() = 0;

    // Calls the delegate's close operation when the delegate implements `Delegate`.
    template <class Delegate, class Dialog>
    void askDelegateToClose(Dialog* sender, void (Delegate::*close)(Dialog*, bool)) {
        if (auto* d = dynamic_cast<Delegate*>(delegate_.data())) {
            (d->*close)(sender, true);
        }
    }

    // Set-up steps of the load routines, each from the control's row.
    void setupBackground();
    void setupLabel(kit::MyTextView* label, int row, const QString& text, bool bold,
                    double fontSize, const QColor& colour, int alignment) const;
    // A skinned button with a localised title (white unless given), hover title white, enabled;
    // `fitTitle` lets a long title shrink.
    void setupTitledButton(kit::MyButton* button, int row, const QString& key, bool fitTitle,
                           const QColor& titleColour = QColor(Qt::white)) const;
    void setupCornerCross(kit::MyButton* button, int row) const;
    void placeControl(QWidget* control, int row) const;
    // The slider rows: labels in black at 12 points with `alignment`, each value label showing
    // `valueText`; every slider is enabled but the sharpness level's, which follows its switch.
    void setupRows(const PictureValueRows& rows, int alignment,
                   const QString& valueText = QString()) const;
    // The panel's frame from row 0, left of the owner and kept on the owner's screen.
    void placeLeftOfOwner();
    // Escape, while the panel has the keyboard, acts as its close button.
    void cancelOnEscape();

private:
    QPointer<QObject> delegate_;
    QPointer<kit::MyCustomPanelWithTitle> panel_;
    QRect rectMain_;
    int titleRow_;
    QPointer<kit::TitleStripDrag> drag_;
    bool loaded_ = false;
};

}  // namespace output
