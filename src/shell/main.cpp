// Starts the application: one main window of 800 by 600.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZELMAR Sphere Studio");
    QMainWindow window;
    window.setWindowTitle("ZELMAR Sphere Studio");
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
