/*
 * Builds a frameless tool window whose geometry comes from a layout table and which absorbs key
 * events. The constructor makes the panel and its background, placeBesideOwner sizes and positions
 * them, and armTitleStripAndKeys comes last, once the controls exist, because it filters the
 * children present at that moment.
 */
#include "viewer/ViewerToolPanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "kit/ScreenGeometry.h"

namespace viewer {

ViewerToolPanel::ViewerToolPanel(const kit::MyLayoutItem* table, int rows, const char* name,
                                 QWidget* owner)
    : layout(kit::MyLayout::createCount(table, rows)) {
    panel_ = new kit::MyCustomPanelWithTitle(owner, Qt::Tool | Qt::FramelessWindowHint);
    panel_->setObjectName(name);
    panel_->setFocusPolicy(Qt::StrongFocus);
    view_bg = new kit::MyCustomView(panel_);
    panel_->installEventFilter(this);
}

ViewerToolPanel::~ViewerToolPanel() {
    // The owner widget may already have deleted the panel as its child, which leaves this pointer
    // null.
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
}

void ViewerToolPanel::placeBesideOwner(const QRect& rectMain) {
    const QSize size = kit::MyLayout::toWidgetRect(layout->getFrameRect(0)).size();
    // screenAt gives null when the owner's centre lies off every screen; the primary screen then
    // bounds the placement.
    const QScreen* screen = QGuiApplication::screenAt(rectMain.center());
    const QRect screenRect = screen != nullptr ? screen->geometry() : kit::primaryScreenQt();
    panel_->setFrame(QRectF(kit::floatingPanelPosition(rectMain, size, screenRect), QSizeF(size)));
    view_bg->loadImage(layout->getImageNeme(0));
    view_bg->setFrame(layout->getFrameRect(0));
    view_bg->show();
}

void ViewerToolPanel::armTitleStripAndKeys() {
    drag_ = new kit::TitleStripDrag(panel_, kit::MyLayout::toWidgetRect(layout->getFrameRect(1)));
    // Keys go to whichever control has the focus; none of them may act on one.
    for (QWidget* child : panel_->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

void ViewerToolPanel::setWindowPosition(const QPoint& origin) {
    panel_->setFrame(QRectF(origin, QSizeF(panel_->size())));
}

void ViewerToolPanel::windowActive() {
    panel_->raise();
    panel_->activateWindow();
}

bool ViewerToolPanel::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf is false for the panel itself, hence the separate comparison. Returning true
    // stops the event before the focused control sees it.
    if (key && widget != nullptr && (widget == panel_ || panel_->isAncestorOf(widget))) {
        return true;  // the panel swallows every key
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace viewer
