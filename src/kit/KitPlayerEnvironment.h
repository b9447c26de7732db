#pragma once
// The player's environment as the interface kit gives it: warnings in the kit's WarningDialog
// (wide form) on the main thread over the active window, and localisation keys through the kit's
// string table. The shell installs it at start-up with media::PlayerEnvironment::install; tools
// and tests that run the player under Qt install it themselves.
// Thread rule: any thread; a warning from another thread waits until the main thread's box ends.

#include <QApplication>
#include <QMetaObject>
#include <QRectF>
#include <QScreen>
#include <QString>
#include <QThread>
#include <QWidget>

#include <string>

#include "kit/KitStrings.h"
#include "kit/WarningDialog.h"
#include "media/PlayerEnvironment.h"

namespace kit {

class KitPlayerEnvironment : public media::PlayerEnvironment {
public:
    void displayWarning(const std::string& message, const std::string& fileName) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            PlayerEnvironment::displayWarning(message, fileName);
            return;
        }
        const auto show = [message, fileName] {
            QWidget* owner = QApplication::activeWindow();
            QRectF frame(0, 0, 800, 600);
            if (owner != nullptr) {
                frame = owner->frameGeometry();
            } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
                frame = screen->availableGeometry();
            }
            const std::optional<QString> file =
                fileName.empty() ? std::nullopt
                                 : std::optional<QString>(QString::fromStdString(fileName));
            WarningDialog::displayWaringWideMessageFile(
                frame, true, QString::fromStdString(message), file, owner);
        };
        if (QThread::currentThread() == app->thread()) {
            show();
        } else {
            QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
        }
    }

    std::string localize(const std::string& key) const override {
        return KitStrings::localized(QString::fromStdString(key)).toStdString();
    }
};

}  // namespace kit
