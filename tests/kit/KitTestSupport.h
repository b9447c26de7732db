#pragma once
// Helpers of the kit's tests: a temporary resource folder with generated images, pumping the
// event loop until a condition holds, pixel probes and synthetic mouse events.

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "kit/KitImages.h"
#include "platform/Paths.h"

namespace kittest {

// Runs the event loop until the predicate holds or the time runs out; answers the predicate.
// Between looks the loop sleeps until an event comes or a short wake-up does, so a waiting
// test leaves the cores to the work it waits for (a loaded machine runs many at once).
inline bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 2000) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(5);
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// A resource folder of its own for one test, restored to the source tree's afterwards.
class TempResources {
public:
    TempResources() {
        QDir(dir_.path()).mkpath("images");
        QDir(dir_.path()).mkpath("strings");
        platform::Paths::setResourceDirectoryForTesting(dir_.path().toStdString());
        kit::KitImages::clearCacheForTesting();
    }
    ~TempResources() {
        platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
        kit::KitImages::clearCacheForTesting();
    }
    QString path() const { return dir_.path(); }

    // An image of horizontal bands, one colour each, top to bottom.
    void writeBands(const QString& name, int width, int bandHeight,
                    const std::vector<QColor>& colours) const {
        QImage image(width, bandHeight * static_cast<int>(colours.size()), QImage::Format_ARGB32);
        QPainter painter(&image);
        for (size_t i = 0; i < colours.size(); ++i) {
            painter.fillRect(0, static_cast<int>(i) * bandHeight, width, bandHeight, colours[i]);
        }
        painter.end();
        image.save(dir_.path() + "/images/" + name);
    }

private:
    QTemporaryDir dir_;
};

inline QColor pixelAt(QWidget* widget, int x, int y) {
    return widget->grab().toImage().pixelColor(x, y);
}

inline void sendEnter(QWidget* w, QPointF pos) {
    QEnterEvent event(pos, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &event);
}

inline void sendMove(QWidget* w, QPointF pos) {
    QMouseEvent event(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void sendLeave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

inline void sendPress(QWidget* w, QPointF pos, bool doubleClick = false) {
    QMouseEvent event(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, pos,
                      w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void sendRelease(QWidget* w, QPointF pos) {
    QMouseEvent event(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A full click as the skinned buttons see it: the mouse enters, presses and releases.
inline void click(QWidget* w, QPointF pos) {
    sendEnter(w, pos);
    sendPress(w, pos);
    sendRelease(w, pos);
}

}  // namespace kittest
