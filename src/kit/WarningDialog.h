#pragma once
// The program's one message box: a fixed title, a warning icon, the message and, when given, a
// file name in angle brackets, centred over the caller's window and run modally until OK.
// Main thread only; a call from another thread is carried to the main thread and waits there.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"

namespace kit {

// Rows: background, title, icon, message, file line, OK button; the narrow and the wide box.
extern const MyLayoutItem tableDataWarning[6];
extern const MyLayoutItem tableDataWarningWide[6];

class WarningDialog : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 6;
    enum Row { kRowBackground, kRowTitle, kRowSymbol, kRowMessage, kRowFilename, kRowOK };

    // Builds the box over the caller's window frame (global coordinates), runs it until OK and
    // removes it. The owner, when given, becomes the box's parent window.
    static void displayWaringWideMessageFile(const QRectF& frame, bool wide,
                                             const std::optional<QString>& message,
                                             const std::optional<QString>& file,
                                             QWidget* owner = nullptr);

    WarningDialog(const QRectF& frame, bool wide, const std::optional<QString>& message,
                  const std::optional<QString>& file, QWidget* owner);
    ~WarningDialog() override;

    // The box's frame centred on the caller's frame.
    static QRectF boxFrame(const QRectF& ownerFrame, bool wide);

    void awakeFromNib();
    // Runs the box modally and answers its code (1 from OK).
    int runModal();
    void dialogOk();
    void windowActive();

    MyCustomPanelWithTitle* panel() const { return panel_; }
    const QString& fileLine() const { return _filename; }

    QRectF _rect;
    bool _wide = false;
    QString _message;
    QString _filename;

    QPointer<MyCustomView> view_bg;
    QPointer<MyTextView> text_title;
    QPointer<MyCustomView> view_symbol;
    QPointer<QLabel> text_message;
    QPointer<MyTextView> text_filename;
    QPointer<MyButton> btn_OK;

private:
    QPointer<MyCustomPanelWithTitle> panel_;
};

}  // namespace kit
