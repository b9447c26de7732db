/*
 * Pairs a callback with a QPointer to its target, which turns null when the target is destroyed
 * and so silences the callback.
 */
#include "kit/MyTextField.h"

#include <QKeyEvent>

namespace kit {

void MyTextField::setKeyActionTarget(Action action, QObject* target) {
    keyAnction = std::move(action);
    keyTarget = target;
}

void MyTextField::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (keyAnction && keyTarget) {
        keyAnction(this);
    }
}

}  // namespace kit
