#pragma once
// What the modal output and share dialogs have in common: a titled panel centred on the
// caller's rectangle, its background from a table row, the bold title strip, the OK and close
// buttons, and a modal run that ends with 1 (OK) or 0 (close). Main thread only.

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <array>

#include "kit/FloatingPanel.h"
#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"

namespace output {

class OutputDialogShell : public QObject {
    Q_OBJECT

public:
    // The rows the share and stitch output tables begin with: the upload form's background, the
    // title strip, the file title and name, the source's name, the path button, and the output
    // size's label and list.
    static constexpr std::array<kit::MyLayoutItem, 8> kFileRows = {{
        {"Upload_bg_SNS.png", 0, 0, 416, 302, 0, 0, 0, 0},
        {"", 0, 0, 416, 30, 0, 0, 0, 0},
        {"", 28, 49, 330, 28, 0, 0, 0, 0},
        {"", 33, 84, 250, 26, 0, 0, 0, 0},
        {"", 28, 50, 360, 26, 0, 0, 0, 0},
        {"btn_white_100x28.png", 297, 83, 100, 28, 0, 0, 0, 0},
        {"", 28, 131, 330, 28, 0, 0, 0, 0},
        {"", 107, 165, 200, 26, 0, 0, 0, 0},
    }};

    OutputDialogShell(const char* name, const QRectF& rectMain, QWidget* owner);
    ~OutputDialogShell() override;

    // Window size and background from the row, centred on the caller's rectangle.
    void setBackground(const kit::MyLayout& layout, int row);
    void setTitle(const kit::MyLayout& layout, int row, const QString& key);
    // A skinned button with a localised title at 14 points; white while hovered when asked.
    static void setupButton(kit::MyButton* button, const QString& image, const QString& key,
                            const QColor& colour, bool hoverWhite);
    void setupClose(const kit::MyLayout& layout, int row);
    // Gives a control its frame: skinned buttons and text views keep doubles, others whole pixels.
    static void place(QWidget* control, const QRectF& frame);
    // A label in the regular font at 12 points, white and left-aligned.
    static void setupLabel(kit::MyTextView* view, const QString& text);
    // The file name line in the dialogs' file font.
    static void setupFileName(kit::MyTextView* view, const QString& name);
    // Shows the panel at its frame and runs it; the panel is hidden after.
    int runModal();
    void end(int code);
    void show();

    kit::MyCustomPanelWithTitle* panel() const { return panel_; }

    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyTextView> text_Output;
    QPointer<kit::MyButton> btn_OK;
    QPointer<kit::MyButton> btn_cancel;

private:
    const QRectF rectMain_;
    QRectF frame_;
    QPointer<kit::MyCustomPanelWithTitle> panel_;
    QPointer<kit::TitleStripDrag> drag_;
};

}  // namespace output
