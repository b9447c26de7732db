// The output dialogs' tests run under a QApplication on the offscreen platform, with the source
// tree's resources and a settings folder of their own.

#include <QApplication>
#include <QTemporaryDir>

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
    // The white-balance gains are user defaults: keep the user's own file out of reach.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    const int result = RUN_ALL_TESTS();
    kit::MainQueueQtExecutor::unbind();
    return result;
}
