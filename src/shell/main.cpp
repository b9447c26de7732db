// Starts the application: binds the core's main queue to Qt and opens the main window.

#include <QApplication>
#include <QMainWindow>

#include "shell/QtMainQueueExecutor.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZELMAR Sphere Studio");
    platform::MainQueue::setExecutor(std::make_shared<QtMainQueueExecutor>(&app));

    QMainWindow window;
    window.setWindowTitle("ZELMAR Sphere Studio");
    window.resize(800, 600);
    window.show();
    const int code = QApplication::exec();
    platform::MainQueue::setExecutor(nullptr);
    return code;
}
