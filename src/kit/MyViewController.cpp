/*
 * Gives pages their fallbacks: a factory that stores the name as the Qt object name, and a lookup
 * that matches no view.
 */
#include "kit/MyViewController.h"

namespace kit {

MyViewController* MyViewController::create(const QString& name, QWidget* parent) {
    auto* page = new MyViewController(parent);
    page->setObjectName(name);
    return page;
}

int MyViewController::getViewID(const QWidget*) const {
    return -1;
}

}  // namespace kit
