#pragma once
// The licence notices shown inside the program: a window over the main window with the text of
// the notice file, read-only, and a close button. The about box opens it when the desktop has
// no program for text files. It deletes itself when closed. Main thread only.

#include <QDialog>
#include <QPointer>
#include <QRectF>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace kit {

class LicenseTextWindow : public QDialog {
    Q_OBJECT

public:
    // Shows the file's text centred on `ownerFrame` (global coordinates); none when the file
    // cannot be read.
    static LicenseTextWindow* showFile(const QString& path, const QRectF& ownerFrame,
                                       QWidget* owner);

    QPointer<QPlainTextEdit> text_notices;
    QPointer<QPushButton> btn_close;

private:
    LicenseTextWindow(const QString& text, QWidget* owner);
};

}  // namespace kit
