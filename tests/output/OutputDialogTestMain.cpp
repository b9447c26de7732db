// The output and share dialog tests run under a QApplication on the offscreen platform, with the
// source tree's resources, a settings folder of their own and the desktop URL handler as the
// browser of the sign-in page.

#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "kit/MainQueueQtExecutor.h"
#include "output/sns/SNSDesktopBrowser.h"
#include "platform/Paths.h"
#include "sns/SnsTestSupport.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    snstest::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    SNSDesktopBrowser::install();
    const int result = RUN_ALL_TESTS();
    kit::MainQueueQtExecutor::unbind();
    return result;
}
