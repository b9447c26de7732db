#include "kit/MenuPanel.h"

#include <QGuiApplication>

namespace kit {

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
    panel->setWindowOpacity(0.0);
    background->hide();
    panel->hide();
}

}  // namespace kit
