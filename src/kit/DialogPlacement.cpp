/*
 * Works out where dialogs stand and which window owns them, keeping no state.
 */
#include "kit/DialogPlacement.h"

#include <QApplication>
#include <QWidget>

namespace kit {

QRectF centredOver(const QRectF& owner, const QSizeF& size) {
    // Half the size difference goes on each side; a box larger than its owner gets a negative
    // offset and overhangs it evenly.
    return QRectF(owner.x() + (owner.width() - size.width()) / 2,
                  owner.y() + (owner.height() - size.height()) / 2, size.width(), size.height());
}

QRectF windowFrameOf(const QWidget* widget) {
    return widget != nullptr ? QRectF(widget->window()->frameGeometry()) : QRectF();
}

QWidget* dialogOwner() {
    QWidget* active = QApplication::activeWindow();
    return active != nullptr && active->isVisible() ? active : nullptr;
}

}  // namespace kit
