#include "kit/MyCustomPanel.h"

#include <QHideEvent>

#include "kit/MyLayout.h"

namespace kit {

MyCustomPanel::MyCustomPanel(QWidget* owner, Qt::WindowFlags style)
    : MyCustomPanel(owner, style, false) {}

MyCustomPanel::MyCustomPanel(QWidget* owner, Qt::WindowFlags style, bool keepStyle)
    : QWidget(owner, keepStyle ? (style | Qt::Window) : (Qt::Window | Qt::FramelessWindowHint)) {
    setWindowOpacity(1.0);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void MyCustomPanel::setFrame(const QRectF& frame) {
    setGeometry(MyLayout::toWidgetRect(frame));
}

int MyCustomPanel::runModal() {
    if (loop_ != nullptr) {
        return 0;  // already running; a nested run would never return in order
    }
    QEventLoop loop;
    const Qt::WindowModality previous = windowModality();
    if (isVisible()) {
        hide();  // modality only changes on a hidden window
    }
    loop_ = &loop;
    setWindowModality(Qt::ApplicationModal);
    show();
    makeKeyAndOrderFront();
    const int code = loop.exec();
    loop_ = nullptr;
    // Out of the modal list before the modality changes back, so Qt keeps no stale entry.
    hide();
    setWindowModality(previous);
    return code;
}

void MyCustomPanel::stopModalWithCode(int code) {
    if (loop_ != nullptr) {
        loop_->exit(code);
    }
}

void MyCustomPanel::makeKeyAndOrderFront() {
    raise();
    activateWindow();
}

void MyCustomPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (loop_ != nullptr && !event->spontaneous()) {
        loop_->exit(0);
    }
}

}  // namespace kit
