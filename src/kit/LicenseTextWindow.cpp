/*
 * Shows a notice file in a window in two steps. The static function reads the file first, so a
 * failed read creates no window; the private constructor then builds the text view and button, and
 * the function sizes, places and shows the result. Closing deletes the window, so a caller must
 * not use the returned pointer after that.
 */
#include "kit/LicenseTextWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/DialogPlacement.h"
#include "kit/KitStrings.h"
#include "kit/MyLayout.h"
#include "platform/Log.h"

namespace kit {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

}  // namespace

LicenseTextWindow::LicenseTextWindow(const QString& text, QWidget* owner) : QDialog(owner) {
    setObjectName("LicenseTextWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("License");
    text_notices = new QPlainTextEdit(this);
    text_notices->setObjectName("text_notices");
    text_notices->setReadOnly(true);
    // Keeps the line breaks of the notice file; long lines scroll sideways.
    text_notices->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_notices->setPlainText(text);
    btn_close = new QPushButton(KitStrings::localized("STR_Close"), this);
    btn_close->setObjectName("btn_close");
    btn_close->setDefault(true);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(text_notices);
    column->addLayout(buttons);
}

LicenseTextWindow* LicenseTextWindow::showFile(const QString& path, const QRectF& ownerFrame,
                                               QWidget* owner) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::Log::format("cannot read the licence notices %s", path.toUtf8().constData());
        return nullptr;
    }
    auto* window = new LicenseTextWindow(QString::fromUtf8(file.readAll()), owner);
    // A window of its own (not a sheet of the owner), placed over the owner's frame.
    window->setWindowFlag(Qt::Window);
    // An empty owner frame gives nothing to centre on, so a 640 by 480 area at the origin stands
    // in.
    const QRectF frame = ownerFrame.isEmpty() ? QRectF(0, 0, kWidth, kHeight) : ownerFrame;
    // The window never exceeds the frame it covers: a 500 by 900 frame gives a 500 by 480 window.
    const int width = std::min(kWidth, static_cast<int>(frame.width()));
    const int height = std::min(kHeight, static_cast<int>(frame.height()));
    window->setGeometry(MyLayout::toWidgetRect(centredOver(frame, QSizeF(width, height))));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace kit
