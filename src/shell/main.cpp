// Starts the application: the whole program is one ShellApplication in the event loop.

#include <QApplication>

#include "platform/HeapPolicy.h"
#include "shell/ShellApplication.h"

int main(int argc, char** argv) {
    platform::HeapPolicy::applyForFrames();
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZELMAR Sphere Studio");
    QApplication::setQuitOnLastWindowClosed(true);
    shell::ShellApplication program;
    program.start();
    return program.run();
}
