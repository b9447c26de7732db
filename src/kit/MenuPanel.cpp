/*
 * Gives a panel its ways of going away: an application-wide event filter that turns Escape into
 * the caller's callback, a connection that hides it when the application stops being active, and a
 * routine that closes or only hides it. The filter and the connection end with the panel, so
 * callers keep no handle.
 */
#include "kit/MenuPanel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

namespace kit {

namespace {

// Watches the application's key presses for one panel; lives as the panel's child.
class EscapeWatcher : public QObject {
public:
    EscapeWatcher(QWidget* panel, QObject* context, std::function<void()> close)
        : QObject(panel), panel_(panel), context_(context), close_(std::move(close)) {
        qGuiApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The application filter meets a key press at the native window object before it meets it
        // at a widget; isWidgetType skips the first meeting, so one press runs close_ once.
        if (event->type() == QEvent::KeyPress && context_ && panel_->isVisible() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && watched->isWidgetType()) {
            close_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* panel_;
    QPointer<QObject> context_;
    std::function<void()> close_;
};

}  // namespace

void closeMenuOnEscape(QWidget* panel, QObject* context, std::function<void()> close) {
    new EscapeWatcher(panel, context, std::move(close));
}

void hideMenuOnDeactivation(QWidget* panel) {
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, panel,
                     [panel](Qt::ApplicationState state) {
                         if (state != Qt::ApplicationActive) {
                             panel->hide();
                         }
                     });
}

void closeMenuPanel(QWidget* panel, QWidget* background, bool fullscreen) {
    if (!fullscreen) {
        panel->close();
        return;
    }
    // The opacity stays at 0 afterwards, so showing the panel again also takes a setWindowOpacity
    // call.
    panel->setWindowOpacity(0.0);
    background->hide();
    panel->hide();
}

}  // namespace kit
