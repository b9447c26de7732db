// The viewer's tests run under a QApplication on the offscreen platform, with the main queue
// bound to Qt and the source tree's resources (the renderer's shaders).

#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "kit/MainQueueQtExecutor.h"
#include "platform/Paths.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    const int result = RUN_ALL_TESTS();
    kit::MainQueueQtExecutor::unbind();
    return result;
}
