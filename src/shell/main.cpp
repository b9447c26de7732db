// Starts the application: binds the core's main queue to Qt and opens the main window.

#include <QApplication>
#include <QMainWindow>

#include "kit/MainQueueQtExecutor.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZELMAR Sphere Studio");
    kit::MainQueueQtExecutor::bind();

    QMainWindow window;
    window.setWindowTitle("ZELMAR Sphere Studio");
    window.resize(800, 600);
    window.show();
    const int code = QApplication::exec();
    kit::MainQueueQtExecutor::unbind();
    return code;
}
